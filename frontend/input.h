// Input polling of standard input.
//
// Standard input is read through a buffer of our own with read(2), so lines
// that arrive together are all seen: a complete line already in the buffer
// counts as waiting input.  While no search runs a line is read blocking;
// during a search only every 32768th call looks, without blocking.
#pragma once

// ---- Constants ------------------------------------------------------------
constexpr int LINE_SIZE = 254;          // one input line: at most 253 characters, terminator included
constexpr unsigned POLL_PERIOD = 32768; // searches look at the input once per this many calls

// ---- Globals --------------------------------------------------------------
extern int pending_code;
extern unsigned long poll_counter;
extern bool input_ended; // standard input reached its end

// ---- Operations -----------------------------------------------------------
// Returns a code from the input or 0 (mode > 0: clear the pending code; 0: read one
// waiting line; < 0: only hand over a pending code).
int poll_input(int mode);
// Tells, without blocking, whether standard input has ended with nothing left to read.
bool input_at_end();
// Returns the next input line (line end kept, cut to 253 characters) or nullptr.
const char *read_console_line();
