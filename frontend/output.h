// Console and log output: the line writers, the fatal exit, the status lines
// and protocol results, the board diagram, the engine's move and the thinking
// lines.  Every text the program prints goes through console_print, which
// copies it to the log; log_print writes to the log alone.
#pragma once

#include <cstdio>

// ---- Constants ------------------------------------------------------------
constexpr int PRINT_BUFFER = 256;  // one console_print or log_print call formats at most 255 characters
constexpr int STATUS_REPEAT = 255; // show_status code: show the last status again
constexpr int STATUS_CODES = 9;    // game state codes 0..8
constexpr int STATE_AFTER_ENGINE_MOVE = 0; // the code shown after the engine's own move (resignation)
constexpr int STATE_ENGINE_MATES = 4;      // the engine mated its opponent
constexpr int STATE_DRAW = 8;
constexpr int PV_CONTINUATION = 54; // width of a console thinking line before its variation
constexpr int ANNOUNCED_PV_MOVES = 11;

// ---- Globals --------------------------------------------------------------
extern FILE *log_file;
extern int last_status;
extern bool help_hint_pending;
extern int shown_depth;
extern int shown_score;
extern int last_engine_colour;
extern bool output_is_terminal;

// ---- Operations -----------------------------------------------------------
// Decides once whether standard output is a terminal (status lines and banner only then).
void init_output();
// Formats the text, copies it to the log (when open) and writes it to standard output.
void console_print(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats one line and appends it to the log only (when open).
void log_print(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Copies an input line, as read, to the log (when open).
void log_input(const char *line);
// Reports a fatal error on standard error, closes the log and exits with status 1.
[[noreturn]] void fatal_error(const char *place, const char *message);
// Ends the program normally: the log flushed and closed, exit status 0.
[[noreturn]] void end_program();
// Shows the status message of a game state code (255: the last one again); returns last_status.
int show_status(int code);
// Takes a board snapshot (snapshot != 0) and prints the diagram when one is pending.
void show_board(int snapshot);
// Writes a score as pawns and hundredths ("+1.50", "0.00") or "mate in %d".
const char *score_text(int score);
// Announces the engine's move in slot (console or protocol form).
void show_engine_move(int slot, int bell);
// Prints a thinking line (depth, place in the root list, score).
void show_thinking(int depth, int number, int score);
