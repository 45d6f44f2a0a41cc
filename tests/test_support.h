// Shared set-up for the unit tests: the engine's start-up, a position, the
// log capture, and the reset of the per-search words after every test.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Runs the engine's one-time start-up (records, tables, keys) once per process.
void start_engine();
// Sets up a FEN (or "startpos") as the game position at ply 0, with the side to
// move as the FEN says (black to move: white passes first), and generates the
// ply-0 legal list.  Always true: the Forsyth reader refuses no text, it skips
// what it cannot place.
bool setup_position(const char *fen);
// Puts the per-search words back as start-up leaves them: ply, root_ply, list_base,
// search_flags, max_ply, search_limits.depth and the classic search profile.  Runs after every test, passed
// or failed.
void reset_search_words();

// Sends the log to a temporary file while it lives, then restores the log before it.
struct LogCapture {
    FILE *file, *saved;
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    // Returns everything written to the log so far.
    std::string text();
    // Returns the lines written to the log so far, without their line ends.
    std::vector<std::string> lines();
    // Returns how many of those lines equal the text.
    int count(const std::string &line);
};
