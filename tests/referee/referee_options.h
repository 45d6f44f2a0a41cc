// The referee's command line.
#pragma once

#include <cstdint>

#include "tests/referee/referee_rules.h"

// ---- Constants ------------------------------------------------------------
constexpr int MAX_START_POSITIONS = 256;
constexpr int MAX_GAMES = 1000;
constexpr int EXIT_FAULT = 1;    // an engine broke a rule or the protocol
constexpr int EXIT_USAGE = 2;    // the match could not be set up
constexpr int EXIT_SKIPPED = 77; // --skip-missing and an engine program is not installed
constexpr int DEFAULT_MAX_PLIES = 300;
constexpr int DEFAULT_HANG_MARGIN_MS = 2000;
constexpr int DEFAULT_TIMEOUT_MS = 5000;
constexpr int DEFAULT_PING_EVERY = 10;
constexpr const char *DEFAULT_EVENT = "ZORNET referee match";

// ---- Records --------------------------------------------------------------
struct MatchOptions {
    const char *engine_command[2];
    int games;          // 0: two games (one with each colour) per start position
    int tc_moves;       // moves per control, 0 for sudden death
    int64_t tc_base_ms; // time per control
    int64_t tc_increment_ms;
    double tc_seconds; // the control as given, for the level line
    double tc_increment;
    bool hard[2];        // pondering on
    bool error_fault[2]; // an "Error" line is a fault
    bool send_random;
    bool shuffle; // --seed: positions in a shuffled order
    uint32_t seed;
    bool skip_missing;
    int max_plies;
    int grace_ms;
    int hang_margin_ms;
    int timeout_ms;    // start-up, ping and quit bound
    int ping_every;    // plies between pings, 0 for none during a game
    int first_game;    // the number of the first game (1 unless a match tool hands games out one by one)
    const char *event; // the PGN Event tag
    const char *pgn_file;
    const char *log_dir;
    char positions[MAX_START_POSITIONS][FEN_TEXT_SIZE];
    int position_count;
};

// ---- Globals --------------------------------------------------------------
extern MatchOptions match_options;

// ---- Operations -----------------------------------------------------------
// Reads the command line into match_options; -1 to go on, else the exit status to end with.
int read_options(int argc, char **argv);
// Prints the usage text.
void print_help();
