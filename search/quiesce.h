// Quiescence search and the exchange tests on one square.
#pragma once

// Resolves captures, promotions and limited checks below the main search; returns a result index.
int quiesce(int qdepth, int alpha, int beta, int pv_ply);
// Tells (1) whether the capture just made loses material and is to be skipped.
int exchange_prune(int index);
// Returns what the move just made wins in material (negative: loses) once the captures on its
// square are over; the strong profile's pruning asks it.
int exchange_gain(int index);
// Tells whether the move just made wins at least threshold (a loss when negative) that way.
bool exchange_at_least(int index, int threshold);
// Returns the material balance after the best sequence of captures on square.
int exchange(int square, int alpha, int beta);
// Brings the next quiescence move to index (the variation move first); 0 when none is left.
int pick_qmove(int index, int pv_code);
