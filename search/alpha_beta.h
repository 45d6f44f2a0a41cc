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

// Searches the current position depth plies deep; returns the index of the result record.
int search(int depth, int alpha, int beta, int pv_ply);
// Searches the node's own list d plies deep to find a first move; returns its code or 0.
int iid_search(int base, int d, int alpha, int beta);
