// Console output: the status lines and protocol results, the board diagram,
// the engine's move and the thinking lines, all written through console_print
// (common/log.h).
#pragma once

#include <cstdint>

#include "common/ports.h"

// ---- Constants ------------------------------------------------------------
constexpr int STATUS_REPEAT = 255;  // show_status code: show the last status again
constexpr int PV_CONTINUATION = 54; // width of a console thinking line before its variation
constexpr int ANNOUNCED_PV_MOVES = 11;
// A thinking line: the head and a variation of PV_ROWS moves, wrapped at the console.
constexpr int THINKING_LINE_SIZE = 1024;

// ---- Globals --------------------------------------------------------------
extern int last_status;
extern bool help_hint_pending;
extern int shown_depth;
extern int shown_score;
extern bool output_is_terminal;

// ---- Operations -----------------------------------------------------------
// Decides once whether standard output is a terminal (status lines and banner only then).
void init_output();
// Takes a board snapshot (snapshot != 0) and prints the diagram when one is pending.
void show_board(int snapshot);
// Writes a score as pawns and hundredths ("+1.50", "0.00") or "mate in %d".
const char *score_text(int score);
// Appends a variation of count full move codes to a thinking line (it ends at the first
// code that is no move), each after a blank, continuing under the first column of the
// variation when wrapping (the console's form).
void append_variation(char (&line)[THINKING_LINE_SIZE], const uint32_t *moves, int count, bool wrap);
// Appends the root variation of the running search to a thinking line, as append_variation.
void append_root_pv(char (&line)[THINKING_LINE_SIZE], bool wrap);
// Writes a thinking line (its line end added) unless it is the same as the last one of the search.
void write_thinking_line(const char *line);
// show_status, show_engine_move and show_thinking are declared in common/ports.h,
// since the search calls them.
