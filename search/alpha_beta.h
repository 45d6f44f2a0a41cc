// The node search: negamax alpha-beta with a null-window scheme, the table,
// razoring, null move, internal iterative deepening, two extensions and
// late-move reductions.
#pragma once

// Searches the current position depth plies deep; returns the index of the result record.
int search(int depth, int alpha, int beta, int pv_ply);
// Searches the node's own list d plies deep to find a first move; returns its code or 0.
int iid_search(int base, int d, int alpha, int beta);
