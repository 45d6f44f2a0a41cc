// Making and unmaking moves, the record of moves made and the game history.
#pragma once

#include "position/board.h"
#include "position/move_stack.h"
#include <cstdint>

constexpr int HISTORY_SIZE = 1001;

// A played game move and the hash_key of the position after it.
struct HistoryEntry {
    MoveRecord move;
    uint32_t key;
};

extern MoveRecord *ply_move[MAX_PLY + 1];
extern HistoryEntry game_history[HISTORY_SIZE];
// game_ply of the position set up last (1 after a new game or an empty board, the ply of
// the last square edit otherwise): the history before it belongs to no position on the
// board, so nothing reads it, and take-back, undo and replay stop there.
extern int set_up_ply;
extern uint32_t set_up_key; // hash_key of the position set up at set_up_ply: its first occurrence
extern long stat_srch;
extern long stat_captures;

// Plays move_stack[slot] at the current ply; 1 legal, 0 not made or illegal.
int make_move(int slot);
// Takes back ply_move[ply].
void unmake_move();
// Returns the move made |n| plies before the current position, or nullptr.
MoveRecord *get_move(int n);
// Returns the history entry of the game move |n| plies back, or nullptr when
// that move lies inside the search or before the game.
HistoryEntry *get_history_move(int n);
// Tells whether a move can never be undone (no move, promotion, capture or pawn move).
bool is_irreversible(const MoveRecord *m);
// How often the position after the move just made occurred before (0..3).
int repetition_count(int slot);
