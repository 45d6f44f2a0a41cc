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
constexpr int FAULT_KIND_SIZE = 32;
constexpr int FAULT_WHERE_SIZE = 96;
constexpr int FAULT_DETAIL_SIZE = 768;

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

// The fault that ended the match, as its FAULT line tells it.
struct FaultRecord {
    bool raised;
    int engine;                   // 0 or 1
    char where[FAULT_WHERE_SIZE]; // "game 3, move 12 (black to move)" or "start-up"
    char kind[FAULT_KIND_SIZE];   // "time forfeit", "crash", ...
    char detail[FAULT_DETAIL_SIZE];
};

// ---- Globals --------------------------------------------------------------
extern GameSummary game_summaries[MAX_GAMES]; // [0] the first game this match played
extern FaultRecord match_fault;
extern int games_played;
extern GameRecord current_game;
extern int64_t clock_ms[2]; // [0] white, [1] black

// ---- Operations -----------------------------------------------------------
// Plays the match match_options describes; returns the exit status.
int run_match();
