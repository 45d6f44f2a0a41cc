// Iterative deepening: one search run, the iteration loop and the root iteration.
#pragma once

#include "position/board.h"

extern MoveRecord ponder_move; // the expected reply to the best root move

// Builds the evaluation tables for a new search and empties the table when the stage changed; 1 then.
int prepare_stage();
// Prepares and runs one search at the current ply; returns the index of the best root move.
int run_search();
// Deepens iteration by iteration until a stop rule ends the search (or resumes a ponder search).
void iterate();
// Searches the root moves from root_cursor on at the given depth.
void root_iteration(int depth);
// Tells whether the saved ponder root list belongs to the game position on the board.
bool ponder_saved_here();
