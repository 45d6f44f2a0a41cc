// Operations on the game as a whole, at ply 0 outside the search.
#pragma once

#include <cstdint>

extern int redo_limit;
extern unsigned activity_average;

// Plays the legal ply-0 move in slot into the game and the history.
void play_move(int slot);
// Takes the last game move back; 1 done, 0 refused.
int take_back();
// Replays the last taken-back move; 1 done, 0 refused.
int redo_move(int show);
// Moves back (n < 0) or forward (n > 0) through the game, counting marked moves.
void step_through(int n);
// Edits one square; CMD_SQUARE on success, 0 on failure.
int put_piece(int code, int sq);
// Looks a move up in the ply-0 list; its slot or 0.
int find_game_move(int from, int to, uint32_t flags);
// Judges the game position; a state code 1..8.
int game_state();
// Updates the running activity average.
void update_activity();
