// The game-wide settings of the front end and the console command reader.
//
// The codes the reader answers are common/codes.h's.  parse_command splits a line,
// execute_command carries out what needs no game-loop action, and
// console_line adds the answers only the interactive console gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/codes.h"

// ---- Text sizes (terminator included) -------------------------------------
constexpr int NAME_SIZE = 80;
constexpr int FILE_BASE_CHARS = 8; // file names are cut to this many characters
constexpr int FILE_EXT_SIZE = 8;
constexpr int COMMENT_SIZE = 254;
constexpr int RESULT_SIZE = 10;

// ---- Defaults -------------------------------------------------------------
constexpr int MAX_CLOCK_SETTING = 0xFFEF; // larger numbers would read as clock operations

// ---- Globals --------------------------------------------------------------
extern char engine_name[NAME_SIZE];
extern char program_name[NAME_SIZE];
extern char opponent_name[NAME_SIZE];
extern char file_base[NAME_SIZE];
extern char file_ext[FILE_EXT_SIZE];
extern char game_comment[COMMENT_SIZE];
extern char game_result[RESULT_SIZE];
extern bool save_on_quit;
extern FILE *input_file;
extern int held_edit_code;  // PO or SQ typed during a search, carried out after it (0: none)
extern long held_hash_size; // HT typed during a search, applied after it
extern bool hash_size_held;

// ---- Operations -----------------------------------------------------------
// Copies at most size - 1 characters of text into a buffer of size bytes.
void copy_text(char *buffer, size_t size, const char *text);
// Reads a leading decimal number; false when the text holds none or it is out of low..high.
bool read_number(const char *text, long low, long high, long *value);
// Splits a writable line into word and argument and executes it; 0 for nothing or CMD_DONE.
int parse_command(char *line);
// Returns the code of a command word (any case), 0 for a word that is no command.
int command_code(const char *word);
// Looks the word up in the command table and acts; a command code or the move it names.
int execute_command(const char *word, const char *argument);
// Carries out what a search held back (a table size, a position edit); the code to act on.
int run_held_commands(int code);
// Handles a console line with the console-only answers; the code that ends the wait or 0.
int console_line(char *line);
// Prints the full (full != 0) or the short help text.
void show_help(int full);
// Prints the time control, both clocks and the table size.
void show_settings();
// Prints the legal moves, grouped by from-square and capture.
void show_moves();
// Prints the position key and the static evaluation.
void show_evaluation();
