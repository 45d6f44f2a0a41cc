// Input polling of standard input.
//
// Standard input is read through a buffer of our own with read(2), so lines
// that arrive together are all seen: a complete line already in the buffer
// counts as waiting input.  While no search runs a line is read blocking;
// during a search only every LOOK_PERIOD-th call looks, without blocking.
#pragma once

#include "common/ports.h"

// ---- Constants ------------------------------------------------------------
constexpr int LINE_SIZE = 254; // one input line: at most 253 characters, terminator included
// A UCI line: a "position" carries the moves of the whole game (five or six characters a ply).
constexpr int UCI_LINE_SIZE = 16384;

// ---- Globals --------------------------------------------------------------
extern int pending_code;
extern unsigned long poll_counter;
extern bool input_ended; // standard input reached its end

// ---- Operations -----------------------------------------------------------
// poll_input is declared in common/ports.h, since the searches call it.
// Lets a SIGTERM end the program as the end of input does, after the lines sent before it
// (a "quit" and its PGN save among them); option s asks for it, whose save must not be cut short.
void guard_termination();
// Tells, without blocking, whether standard input has ended with nothing left to read.
bool input_at_end();
// With input from a pipe, waits for the first line and enters protocol mode when it is
// "xboard" or "xnew", so that a GUI never sees the console's first board; the line stays unread.
void detect_protocol_start();
// Returns the next input line (line end kept, cut to 253 characters, in UCI mode to
// UCI_LINE_SIZE - 2) or nullptr.
const char *read_console_line();
