// Command codes, the game-wide flags and settings of the front end, and the
// console command reader.
//
// A code is either a move (a move_stack slot of the ply-0 list, far below
// 0x4000) or a command code with bit 0x8000 set.  parse_command splits a line,
// execute_command carries out what needs no game-loop action, and
// console_line adds the answers only the interactive console gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct SideRecord;

// ---- Command codes (bit 0x8000 set; moves are move_stack slots) ------------
constexpr int CMD_NEW_GAME = 0x8002;
constexpr int CMD_YOUR_MOVE = 0x8003;
constexpr int CMD_TAKE_BACK = 0x8004;
constexpr int CMD_LIST = 0x8006;
constexpr int CMD_SAVE = 0x8007;
constexpr int CMD_LOAD = 0x8008;
constexpr int CMD_SQUARE = 0x800A;
constexpr int CMD_STATISTICS = 0x8015;
constexpr int CMD_BOARD = 0x8016;
constexpr int CMD_CLEAR = 0x8017;
constexpr int CMD_POSITION = 0x8018;
constexpr int CMD_SKIP = 0x8019;
constexpr int CMD_COMMENT = 0x801A;
constexpr int CMD_DONE = 0x801B;
constexpr int CMD_WHITE_CLOCK = 0x801C;
constexpr int CMD_BLACK_CLOCK = 0x801D;
constexpr int CMD_TIME_LIMIT = 0x801E;
constexpr int CMD_MOVE_LIMIT = 0x801F;
constexpr int CMD_HELP = 0x8020;
constexpr int CMD_FULL_HELP = 0x8021;
constexpr int CMD_ANALYSIS = 0x8024;
constexpr int CMD_BEEP = 0x8025;
constexpr int CMD_SETTINGS = 0x802A;
constexpr int CMD_MARK = 0x802D;
constexpr int CMD_EASY = 0x802F;
constexpr int CMD_EXIT = 0x8030;
constexpr int CMD_SHOW_MOVES = 0x8032;
constexpr int CMD_HASH = 0x8033;
constexpr int CMD_STOP = 0x8037;
constexpr int CMD_TRACE = 0x8038;
constexpr int CMD_UNDO = 0x8039;
constexpr int CMD_EVALUATE = 0x803B;
constexpr int CMD_BIT = 0x8000;
constexpr int CODE_BITS = 0xC000; // a code with either bit is no move slot

// ---- game_flags -----------------------------------------------------------
constexpr uint32_t GF_ANALYSIS = 0x0001;
constexpr uint32_t GF_POST = 0x0002;
constexpr uint32_t GF_BEEP = 0x0010;
constexpr uint32_t GF_SHOW_BOARD = 0x0100;
constexpr uint32_t GF_BOOK = 0x0200;
constexpr uint32_t GF_SET_UP = 0x0400;
constexpr uint32_t GF_SELECTIVE = 0x0800;
constexpr uint32_t GF_PONDER = 0x1000;
constexpr uint32_t GF_START = 0x1A00; // book, selective and ponder on at start-up

// ---- Text sizes (terminator included) -------------------------------------
constexpr int NAME_SIZE = 80;
constexpr int FILE_BASE_CHARS = 8; // file names are cut to this many characters
constexpr int FILE_EXT_SIZE = 8;
constexpr int COMMENT_SIZE = 254;
constexpr int RESULT_SIZE = 10;

// ---- Defaults -------------------------------------------------------------
constexpr int NEVER_RESIGN = -28733;
constexpr int MAX_CLOCK_SETTING = 0xFFEF; // larger numbers would read as clock operations

// ---- Globals --------------------------------------------------------------
extern uint32_t game_flags;
extern int engine_side; // colour bits of the side(s) the engine plays
extern bool protocol_mode;
extern SideRecord *turn_side;
extern char engine_name[NAME_SIZE];
extern char program_name[NAME_SIZE];
extern char opponent_name[NAME_SIZE];
extern char file_base[NAME_SIZE];
extern char file_ext[FILE_EXT_SIZE];
extern char game_comment[COMMENT_SIZE];
extern char game_result[RESULT_SIZE];
extern bool save_on_quit;
extern int resign_threshold;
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
