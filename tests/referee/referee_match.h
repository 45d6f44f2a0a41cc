// The match: games between the two engines with clocks, faults, PGN and report.
//
// Each clock counts milliseconds on the monotonic clock from the moment the
// last line to the engine to move was written until its "move" line arrived;
// the increment is added after every move and the control's time again after
// every M moves.  Every wait is bounded: a move by the mover's clock plus the
// grace and the hang margin, a pong, the start-up and the quit by the timeout.
#pragma once

#include <cstdint>

#include "tests/referee/referee_options.h"
#include "tests/referee/referee_rules.h"

// ---- Constants ------------------------------------------------------------
constexpr int FEATURE_WAIT_MS = 2000; // how long an engine without done=0 may take to send its features
constexpr int GAME_NOTE_SIZE = 256;

// ---- Records --------------------------------------------------------------
// What the report keeps of one game.
struct GameSummary {
    int white;  // engine index (0 or 1) with white
    int result; // RESULT_
    int reason; // END_
    int plies;
    int64_t min_clock_ms[2]; // [0] white, [1] black
    int64_t longest_ms[2];
    char note[GAME_NOTE_SIZE]; // the fault, or the resignation or claim that ended it
};

// The game being played, move by move.
struct GameRecord {
    char start[FEN_TEXT_SIZE]; // "startpos" or the FEN as set up
    int start_fullmove;
    int start_colour;
    char san[REFEREE_MAX_PLIES][SAN_TEXT_SIZE]; // with check marks, for the PGN
    int move_ms[REFEREE_MAX_PLIES];
};

// ---- Globals --------------------------------------------------------------
extern GameSummary game_summaries[MAX_GAMES];
extern int games_played;
extern GameRecord current_game;
extern int64_t clock_ms[2]; // [0] white, [1] black

// ---- Operations -----------------------------------------------------------
// Plays the match match_options describes; returns the exit status.
int run_match();
