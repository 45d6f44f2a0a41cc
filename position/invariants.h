// Invariant checkers: recompute every maintained set from the pieces on the board.
//
// The tests and the fuzz targets check the incremental state with position_is_ok after
// the operations they drive.  Debug builds (and so the sanitizer build) check it too,
// after every make and unmake and at the end of every search node.  The whole check after
// every call makes a perft walk of the sanitizer build 13 times slower and its searches
// about 4.5 times, more than its tests can afford (some bound answer times); so each make
// and unmake checks the squares its move touched, and every FULL_CHECK_INTERVAL-th call of
// either kind, make, unmake or node end, the whole position.  The calls are counted, not
// drawn at random, so a rerun checks the same positions.
#pragma once

#include "position/board.h"

// ---- Constants ------------------------------------------------------------
constexpr unsigned long FULL_CHECK_INTERVAL = 256; // sampled calls per whole check

// ---- Operations -----------------------------------------------------------
// Returns true when both sides' sets, counters, the board arrays and both keys
// equal a recomputation from scratch.  On failure, describes the first
// difference in the buffer (when given).
bool position_is_ok(char *why = nullptr, int why_size = 0);
// Returns true when every piece on the board stands in the board arrays as its record says
// and both keys equal a recomputation from the pieces: the cheap part of position_is_ok.
bool placement_is_ok(char *why = nullptr, int why_size = 0);
// Returns true when the squares the move touched hold what it left there: after make
// (made) the mover on its to-square, its from-square empty and the captured piece off the
// board; after unmake the mover and the captured piece back on their squares.  The side
// to move must be the mover's, as make_move and unmake_move have it.
bool move_squares_are_ok(const MoveRecord *rec, bool made, char *why = nullptr, int why_size = 0);
// The check after a make (made) or an unmake: the move's squares, and on every
// FULL_CHECK_INTERVAL-th sampled call the whole position.  On failure, writes the
// difference to standard error and returns false.
bool move_is_ok_sampled(const MoveRecord *rec, bool made);
// The check at a node's end: on every FULL_CHECK_INTERVAL-th sampled call the whole
// position; fails as move_is_ok_sampled does.
bool position_is_ok_sampled();
