// Thinking control: the engine's move, pondering and the ponder hit.
#pragma once

#include "position/board.h"

extern int resign_flag;          // set when the engine's chosen move is lost enough to resign
extern int predicted_move;       // ply-0 slot of the reply a ponder search assumes
extern int ponder_reply;         // input code that ended the last ponder search
extern MoveRecord ponder_result; // best root record of the last ponder search

// Searches the game position; returns a ply-0 move slot or a command code.
int think();
// Searches on the opponent's time; returns the reply code (0 without input).
int ponder();
// Tells a running or pondering search about a code that arrived as input: the predicted move
// (to be resumed by think), CMD_PONDER_HIT (the ponder search goes on in place), or another.
void ponder_hit(int code);
