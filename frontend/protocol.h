// The xboard protocol: its handler and the writers of its forms.
#pragma once

#include <cstdint>

#include "position/board.h"
#include "search/budget.h"

// ---- Globals --------------------------------------------------------------
extern int new_game_pending;   // "new" was read: at the next protocol line the engine takes black
extern int auto_reply;         // "go" sets it, "force" clears it: a user move makes an idle engine reply
extern int last_engine_colour; // the side to move when the engine last announced a move

// ---- Operations -----------------------------------------------------------
// Handles one protocol line; returns a code or 0.
int protocol_command(const char *line);
// Returns the limits of the coming search: the game clocks, given the clocks of the last
// "time" and "otim" first when the engine is to move (its side is known only now: a "go" may
// give it the side that "new" did not), the control of "level", "st" and "sd".
SearchLimits protocol_limits();
// Ends the program for "quit": the game saved as PGN under option s, the log closed, status 0.
[[noreturn]] void protocol_quit();
// Writes the result line of a game state, once per result (show_status's protocol form).
void protocol_status_line(int code);
// Writes the engine's move, "move e7e8=Q" (show_engine_move's protocol form).
void protocol_engine_move(const MoveRecord *rec);
// Returns a score as the protocol shows it: centipawns, mates shifted beyond the threshold.
int protocol_score(int score);
// Writes a thinking line: depth, shown score, the time in ms, the nodes, the place of a new
// best move, the predicted move while pondering, the variation (show_thinking's protocol form).
void protocol_thinking(int depth, int number, int shown, long ms, bool pondering);
// Writes line number (1..) of several best lines in the thinking-line form, "K:" as its number.
void protocol_best_line(int number, int depth, int score, const uint32_t *moves, int count, long ms,
                        bool pondering);
