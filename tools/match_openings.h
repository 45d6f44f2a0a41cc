// The match's openings: a file of start positions, each a FEN, "startpos", or a move list from the
// start in SAN or coordinates (move numbers and a result allowed), played out on the referee's
// board into a FEN.  A "#" line is a comment, and so is the rest of a line after ";".
#pragma once

#include "tests/referee/referee_rules.h"

// ---- Constants ------------------------------------------------------------
constexpr int MAX_OPENINGS = 10000;
constexpr int OPENING_LINE_SIZE = 4096; // a longer line is refused

// ---- Globals --------------------------------------------------------------
extern char opening_fens[MAX_OPENINGS][FEN_TEXT_SIZE];
extern int opening_count;

// ---- Operations -----------------------------------------------------------
// Reads one opening into fen ("startpos" stays so); nullptr, or why it is refused.
const char *read_opening(const char *text, char *fen, int size);
// Reads an openings file into opening_fens; false, with the reason on standard error, when it
// cannot be read or holds a position that cannot be played.
bool read_openings(const char *path);
