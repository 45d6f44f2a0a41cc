// The node search: negamax alpha-beta with a null-window scheme, the table,
// razoring, null move, internal iterative deepening, two extensions and
// late-move reductions.
//
// The node search formats no text, but it does read input: every node calls
// abort_test, whose poll_input looks at standard input once per LOOK_PERIOD
// calls and hands a waiting line to the console or protocol reader, which may
// answer it on the console at once.  A line that yields a code, or the clock,
// sets SF_ABORT; from then on every node returns its static evaluation and the
// search unwinds with the code waiting for the driver.
#pragma once

#include "position/board.h"

// ---- The strong profile's reduction table ------------------------------------
constexpr int REDUCTION_DEPTHS = 32; // depths 0..31 (deeper ones read row 31)
constexpr int REDUCTION_MOVES = 64;  // move numbers 0..63 (later ones read column 63)

struct ReductionTable {
    int r[REDUCTION_DEPTHS][REDUCTION_MOVES];
};

// Searches the current position depth plies deep; returns the index of the result record.
int search(int depth, int alpha, int beta, int pv_ply);
// Searches the node's own list d plies deep to find a first move; returns its code or 0.
int iid_search(int base, int d, int alpha, int beta);
// Returns the strong profile's late-move reduction of a quiet move: the table's entry by depth
// and move number (1 for the first move), less on the variation, for a killer and for a good
// history percentage, more for a poor one; never below 0 nor above depth - 1.
int table_reduction(int depth, int move_number, unsigned history, bool on_pv, bool killer);
// Tells whether a quiet move may give check, before it is made: never false for a move that does.
bool may_give_check(const MoveRecord *m);
