// The operating system's side of the input.
//
// Standard input is read through a buffer of our own with read(2), so lines
// that arrive together are all seen: a complete line already in the buffer
// counts as waiting input.  While no search runs a line is read blocking;
// during a search only every LOOK_PERIOD-th call looks, without blocking.
// What a line means is the dispatcher's (frontend/dispatch.h).
#pragma once

#include <cstddef>

// ---- Constants ------------------------------------------------------------
constexpr int LINE_SIZE = 254; // one input line: at most 253 characters, terminator included
// A UCI line: a "position" carries the moves of the whole game (five or six characters a ply).
constexpr int UCI_LINE_SIZE = 16384;

// ---- Globals --------------------------------------------------------------
extern unsigned long poll_counter;
extern bool input_ended; // standard input reached its end

// ---- Operations -----------------------------------------------------------
// Lets a SIGTERM end the program as the end of input does, after the lines sent before it
// (a "quit" and its PGN save among them); option s asks for it, whose save must not be cut short.
void guard_termination();
// Tells, without blocking, whether standard input has ended with nothing left to read.
bool input_at_end();
// Tells whether standard input has ended and every byte of it was handed out.
bool input_drained();
// Waits for the first line (or the end of input, or a full buffer) and points start at it
// without taking it; its length with its line end.
size_t peek_first_line(const char **start);
// Returns the next input line, its line end kept and cut to size - 2 characters (LINE_SIZE,
// in UCI mode UCI_LINE_SIZE), or nullptr; during a search only every LOOK_PERIOD-th call looks.
const char *read_input_line(int size);
