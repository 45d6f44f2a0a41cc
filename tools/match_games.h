// The match: games handed out to referee processes, their results counted, the SPRT, the report.
//
// Each game runs in a child process of its own (a fork, not a new program) that plays it under the
// referee library with fresh engine processes, writes its PGN to a scratch file and hands a
// GameReport back through a pipe.  Up to --concurrency children run at once.  Games are numbered
// from 1; game g plays opening (g - 1) / 2, engine 1 with white when g is odd, so games 2k - 1 and
// 2k are a pair.  The PGN file gets the games in game order, whatever order they end in.  At a
// decision, or at a fault when the match stops on one, the games still running are stopped and
// not counted.
#pragma once

#include <cstdint>

#include "tests/referee/referee_engines.h"
#include "tests/referee/referee_match.h"
#include "tools/match_stats.h"

// ---- Records --------------------------------------------------------------
// What one game's referee process hands back.
struct GameReport {
    int status; // the referee's exit status
    int played; // games it finished: 1, or 0 after a fault before the game began
    GameSummary summary;
    FaultRecord fault;
    char names[ENGINE_COUNT][ENGINE_NAME_SIZE];
};

// ---- Globals --------------------------------------------------------------
extern MatchCounts match_counts;
extern int match_faults;

// ---- Operations -----------------------------------------------------------
// Returns engine 1's half points (0, 1 or 2) in a game the report tells of, or -1 when it tells of
// no result (the game could not be played).
int report_points(const GameReport *r);
// Plays the match match_plan describes over opening_fens; returns the exit status.
int run_games();
