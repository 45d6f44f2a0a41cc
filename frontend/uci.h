// The UCI front end: the Universal Chess Interface beside the xboard protocol.
//
// A UCI GUI keeps the game itself.  Every "position" sets the game up afresh (a new game
// or a FEN through the set-up that the protocol's setboard uses, then the moves), and every
// "go" lets the engine search the side to move and name its move in a "bestmove" line; the
// engine never plays that move on its board.  The lines take the main loop's road as the
// other front ends' lines do: "position" answers the code of its set-up and the main loop
// then plays its moves one by one, "go" is CMD_YOUR_MOVE, so think searches and announces,
// and "stop" during a search is the move-now code.  A line that would change the position
// under a running search ends the search and waits until it has unwound.
//
// "go infinite" and "go ponder" search as a ponder search does, without the clock; their
// bestmove waits for "stop" or "ponderhit", as the protocol requires.  "ponderhit" turns
// the running ponder search into the search of the engine's own move, its clock starting
// then and the time pondered counted as used, as after a ponder hit in the xboard protocol.
#pragma once

#include <cstddef>

#include "position/board.h"

// ---- Constants ------------------------------------------------------------
constexpr long UCI_MAX_MS = 2000000000L; // larger times in a "go" are taken as this
constexpr int UCI_MAX_MOVES_TO_GO = 1000;
constexpr int BEST_MOVE_SIZE = 40; // "bestmove e7e8q ponder d2d1q", terminator included

// ---- Globals --------------------------------------------------------------
extern bool uci_mode; // the UCI front end speaks; protocol_mode is set with it

// ---- Operations -----------------------------------------------------------
// Handles one UCI line; returns a code for the main loop or 0 (CMD_PONDER_HIT for
// "ponderhit" during a ponder search, which goes on as the engine's own).
int uci_command(const char *line);
// Returns the slot of the next move of the last "position" for the main loop to play, or 0
// when none is left (after a move that is not legal, with an info string, none is).
int uci_next_move();
// Finishes a "go" once think returned: answers it when no bestmove came, and returns the
// code to act on (the engine's move is the GUI's to play, so a move becomes CMD_STOP).
int uci_search_done(int code);
// Writes the bestmove line of the ply-0 move in slot (show_engine_move's UCI form).
void uci_best_move(int slot);
// Writes the root move the search takes up now, once a second in a long search
// (show_root_move's UCI form).
void uci_current_move(int depth, int number, const MoveRecord *move);
// Writes line number (1..) of several best lines, "info multipv K depth D ... pv ..."
// (show_lines' UCI form).
void uci_best_line(int number, int depth, int score, const uint32_t *moves, int count, long ms);
// Writes an info line for an iteration or a new best root move (show_thinking's UCI form).
void uci_thinking(int depth, int score);
