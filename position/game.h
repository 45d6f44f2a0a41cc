// Operations on the game as a whole, at ply 0 outside the search.
#pragma once

#include <cstdint>

// ---- Game states (game_state's result; also the status codes shown) --------
constexpr int STATE_AFTER_ENGINE_MOVE = 0; // shown after the engine's own move (a resignation, if any)
constexpr int STATE_YOUR_MOVE = 1;         // the user is to move, not in check
constexpr int STATE_MY_MOVE = 2;           // the engine is to move
constexpr int STATE_CHECK = 3;             // the user is to move and in check
constexpr int STATE_ENGINE_MATES = 4;      // checkmate: the engine mated its opponent
constexpr int STATE_ENGINE_MATED = 5;      // checkmate: the engine is mated
constexpr int STATE_MATE = 6;              // checkmate in a game the engine does not play
constexpr int STATE_STALEMATE = 7;
constexpr int STATE_DRAW = 8;
constexpr int STATE_CODES = 9;

extern int redo_limit;
extern unsigned activity_average;

// Plays the legal ply-0 move in slot into the game and the history.
void play_move(int slot);
// Lets the side to move pass with a null move into the game; false (nothing played) while it
// is in check, since its king would then stand en prise to the other side.
bool pass_move();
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
// Tells whether the move from-to (with the promotion bits of flags) is legal in the
// position after the ply-0 move in slot; the game position and the counters stay as they were.
bool legal_after(int slot, int from, int to, uint32_t flags);
// Judges the game position; a state code STATE_YOUR_MOVE..STATE_DRAW.
int game_state();
// Updates the running activity average.
void update_activity();
// Tells whether the position can be played with the given colour (WHITE or BLACK) to move:
// each side has exactly one king, and the side to move cannot capture the enemy king.
// Nothing searches, lists moves for or plays in a position that fails it.
bool kings_are_legal(int colour_to_move);
// Brings the game position up to date after a move or a set-up, in the one order every caller
// needs: the side pointers, the turn side, the activity average, the game stage, the opening
// class, the legal list and the game state; returns the first legal slot (0 when none) and
// sets *state to the game state.
int refresh_game(int *state);
// Builds the ply-0 list of the game position: every legal move, or the empty list when the
// position cannot be played (see kings_are_legal); the first slot.
int generate_game_moves();
// Keeps a copy of the game position (board, pieces, sides, keys, set-up words), so that
// a set-up that turns out refused can put the game back with restore_position.
void save_position();
// Puts back the game position kept by the last save_position.
void restore_position();
// Keeps a copy of the whole game in hand: the position (as save_position keeps it), the
// history window with its marks and the taken-back moves waiting for a replay, the redo
// limit and the node counters, so that a writer that steps through the game can put it
// back exactly with restore_game_in_hand.  Uses save_position's copy.
void save_game_in_hand();
// Puts back the game kept by the last save_game_in_hand and lists its legal moves again.
void restore_game_in_hand();
// The castling rights that a placement alone gives (CASTLE_* bits): a king and a rook of one
// colour on their home squares.
int home_square_rights(const int *squares);
// The castling rights of the position (CASTLE_* bits): king and rook unmoved on their squares.
int unmoved_castling_rights();
// Tells whether neither side can ever mate: at most one minor piece in all, or
// bishops alone, all on squares of one colour.
bool material_is_dead();
