// The xboard protocol handler.
#pragma once

#include "search/budget.h"

// ---- Globals --------------------------------------------------------------
extern int new_game_pending; // "new" was read: at the next protocol line the engine takes black
extern int auto_reply;       // "go" sets it, "force" clears it: a user move makes an idle engine reply
extern int protocol_version; // from "protover" (2 after "xnew")
extern bool quit_requested;  // "quit" arrived during a search: the main loop finishes it

// ---- Operations -----------------------------------------------------------
// Handles one protocol line; returns a code or 0.
int protocol_command(const char *line);
// Returns the limits of the coming search: the game clocks, given the clocks of the last
// "time" and "otim" first when the engine is to move (its side is known only now: a "go" may
// give it the side that "new" did not), the control of "level", "st" and "sd".
SearchLimits protocol_limits();
// Ends the program for "quit": the game saved as PGN under option s, the log closed, status 0.
[[noreturn]] void protocol_quit();
