// Vetting of book candidates by a strong UCI engine, with a cache file.
//
// For each position the engine searches all moves to a fixed depth for the
// best score, then each candidate that is not the best move alone (searchmoves)
// to the same depth.  Each search starts from cleared tables with one thread,
// so its result depends only on the position, the move and the depth; the
// cache keeps every result, and a rerun over the same cache searches nothing.
#pragma once

#include <string>
#include <vector>

// ---- Constants ------------------------------------------------------------
constexpr int VET_MARGIN_CP = 30;   // a kept move scores within this of the best
constexpr int VET_DEPTH = 14;       // the default search depth
constexpr int VET_HASH_MB = 16;     // the engine's table, fixed for reproducible searches
constexpr int VET_MATE_CP = 100000; // a mate in n counts as this minus n centipawns
constexpr const char *VET_ENGINE = "/usr/games/stockfish";

// ---- Records --------------------------------------------------------------
// One position to vet: its FEN and the candidate moves (coordinate text, sorted).
struct VetPosition {
    std::string fen;
    std::vector<std::string> moves;
    std::string best_move;           // filled by vet_positions
    std::string best_score;          // "cp N" or "mate N"
    std::vector<std::string> scores; // one per move
};

struct VetSettings {
    const char *engine;
    const char *cache_path; // null: no cache
    int depth;
    int jobs;       // engine processes run side by side
    bool read_only; // the cache is only read (the build's use): it must exist and is never written
};

struct VetCounts {
    long cached; // searches found in the cache
    long run;    // searches run now
};

// ---- Operations -----------------------------------------------------------
// Fills the best move and every candidate's score; false with a message on failure.
bool vet_positions(std::vector<VetPosition> &positions, const VetSettings &settings, VetCounts &counts,
                   std::string &error);
// Returns a score text as centipawns, mates as VET_MATE_CP less the moves to mate.
int score_value(const std::string &score);
// Tells whether candidate i scores within VET_MARGIN_CP of the best move.
bool move_is_kept(const VetPosition &position, int i);
