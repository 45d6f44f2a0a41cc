// Pawn structure, passed pawns and the pawn race.
//
// The structure score depends on the pawns of both sides alone, so both sides are
// computed together on a miss and cached by pawn_key.  The cache key does not
// hold stage_end although the per-file sums are scaled by it: an entry made under
// another weight stays in use until its slot is overwritten.
#pragma once

#include <cstdint>

struct SideRecord;

// ---- Constants ------------------------------------------------------------
constexpr uint32_t PAWN_HASH_SIZE = 229369;

// ---- Records --------------------------------------------------------------
struct PawnHashEntry {
    uint32_t key;        // pawn_key the scores were computed for
    int16_t white_score; // pawn_structure of white
    int16_t black_score; // pawn_structure of black
};

// ---- Globals --------------------------------------------------------------
extern PawnHashEntry pawn_hash[PAWN_HASH_SIZE];
extern uint8_t isolated_files[256]; // files of a file set without a neighbour in it
extern int island_score[256];       // score of a file set by its number of islands
extern bool pawn_tables_ready;

// ---- Operations -----------------------------------------------------------
// Fills isolated_files and island_score once.
void init_pawn_tables();
// Returns the side's pawn score: the cached structure plus the passed-pawn terms.
int pawn_terms(const SideRecord *side);
// Returns the side's structure score (islands, doubled, isolated, support, backward).
int pawn_structure(const SideRecord *side);
// Returns the side's passed pawns as slot bits, and their files when asked.
uint32_t passed_pawns(const SideRecord *side, uint32_t *files = nullptr);
// Returns the race bonus (0..640) for far-advanced and unstoppable pawns.
int pawn_race(const SideRecord *side);
