// The move stack: one block of move records shared by the lists of every ply.
//
// The list of ply p starts at list_base + 1 while p is the current ply and
// holds ply_count[p] records; the list of each ply follows the list of the ply
// below.  ply counts from 0 (the game position) upward through the search;
// root_ply is the ply of the search's root.
#pragma once

#include "position/board.h"

// ---- Sizes ----------------------------------------------------------------
constexpr int MOVE_STACK_SIZE = 1001;
constexpr int MAX_PLY = 60;

// ---- Globals --------------------------------------------------------------
extern MoveRecord *move_block; // the 1001 records, allocated once
extern MoveRecord *move_stack[MOVE_STACK_SIZE];
extern int list_base;
extern int ply_count[MAX_PLY + 1];
extern int ply_first[MAX_PLY + 1];
extern int ply;
extern int root_ply;

// ---- Operations -----------------------------------------------------------
// Allocates the move record block once (start-up).
void allocate_moves();
// Brings the record at slot from down to slot to, the records between moving up one (their order kept).
void rotate_to_front(int from, int to);
