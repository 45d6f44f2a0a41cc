// Beside the main loop: which front end reads a line, and the lines a search holds back.
//
// poll_input (common/ports.h) hands every line to the reader of the mode the program is in:
// the console reader, the xboard protocol or UCI; the mode comes from the command line, or
// from the first line of a pipe ("xboard", "xnew", "uci").  A line that would change what a
// running search stands on (a set-up, a table size, a new UCI position, a quit) is held back
// with defer_line and run by the main loop once the search has unwound.
#pragma once

// ---- Readers of a held line -------------------------------------------------
constexpr int READ_BY_CONSOLE = 0;  // parse_command: a console command
constexpr int READ_BY_PROTOCOL = 1; // protocol_command: an xboard line
constexpr int READ_BY_UCI = 2;      // uci_command: a UCI line

// ---- Globals ----------------------------------------------------------------
extern int pending_code; // the code of the last line, until the main loop takes it

// ---- Operations -------------------------------------------------------------
// Enters protocol mode for good: from the command line, or a first line "xboard" or "xnew".
void enter_protocol_mode();
// Enters UCI mode for good: from the command line, or a first line "uci".
void enter_uci_mode();
// With input from a pipe, waits for the first line and enters protocol or UCI mode when it
// announces one, so that a GUI never sees the console's first board; the line stays unread.
void detect_protocol_start();
// Holds a line (without its line end) back for its reader until the running search has
// unwound; returns code, the code the line answers now (ending the search, or 0 to let it run).
int defer_line(int reader, const char *line, int code);
// Runs the lines a search held back, in order, now that it has unwound; returns the code to act
// on: what the line that ended the search gives now, else the code given.  At the program's end
// (CMD_EXIT) only a held quit runs: a table resize would only delay it.
int run_deferred_lines(int code);
// Forgets every held line.
void drop_deferred_lines();
