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
#include "common/ports.h"
#include "common/words.h"
#include "notation/game_files.h"

// The text sizes and the game-record texts (names, file name, comment, result)
// are notation/game_files.h's.

// ---- Defaults -------------------------------------------------------------
constexpr int MAX_CLOCK_SETTING = 0xFFEF; // larger numbers would read as clock operations

// ---- Globals --------------------------------------------------------------
extern char engine_name[NAME_SIZE];
extern bool save_on_quit;
extern FILE *input_file;

// ---- Operations -----------------------------------------------------------
// parse_command is declared in common/ports.h, since the .POS loader runs its lines through it.
// Returns the code of a command word (any case), 0 for a word that is no command.
int command_code(const char *word);
// Looks the word up in the command table and acts; a command code or the move it names.
int execute_command(const char *word, const char *argument);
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
