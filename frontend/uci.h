// The UCI front end: the Universal Chess Interface beside the xboard protocol.
//
// A UCI GUI keeps the game itself.  Every "position" sets the game up afresh (a new game
// or a FEN through the set-up that the protocol's setboard uses, then the moves), and every
// "go" lets the engine search the side to move and name its move in a "bestmove" line; the
// engine never plays that move on its board.  The lines take the main loop's road as the
// other front ends' lines do: "go" is CMD_YOUR_MOVE, so think searches and announces, and
// "stop" during a search is the move-now code.  A line that would change the position
// under a running search ends the search and waits until it has unwound.
//
// "go infinite" and "go ponder" search as a ponder search does, without the clock; their
// bestmove waits for "stop" or "ponderhit", as the protocol requires.  "ponderhit" turns
// the running ponder search into the search of the engine's own move, its clock starting
// then and the time pondered counted as used, as after a ponder hit in the xboard protocol.
#pragma once

#include <cstddef>

// ---- Constants ------------------------------------------------------------
constexpr long UCI_MAX_MS = 2000000000L; // larger times in a "go" are taken as this
constexpr int UCI_MAX_MOVES_TO_GO = 1000;
constexpr int BEST_MOVE_SIZE = 40; // "bestmove e7e8q ponder d2d1q", terminator included

// ---- Globals --------------------------------------------------------------
extern bool uci_mode; // the UCI front end speaks; protocol_mode is set with it

// ---- Operations -----------------------------------------------------------
// Enters UCI mode for good: from the command line, or a first line "uci".
void enter_uci_mode();
// Tells whether a line is the announcement "uci" (any case, its line end not counted).
bool uci_announcement(const char *text, size_t length);
// Handles one UCI line; returns a code for the main loop or 0.
int uci_command(const char *line);
// Carries out the line a search held back, now that it has unwound; the code to act on.
int run_held_uci_line(int code);
// Finishes a "go" once think returned: answers it when no bestmove came, and returns the
// code to act on (the engine's move is the GUI's to play, so a move becomes CMD_STOP).
int uci_search_done(int code);
// Writes the bestmove line of the ply-0 move in slot (show_engine_move's UCI form).
void uci_best_move(int slot);
// Writes an info line for an iteration or a new best root move (show_thinking's UCI form).
void uci_thinking(int depth, int score);
