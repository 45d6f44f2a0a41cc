// Transposition table: one block of 8-byte entries, sized at start-up and by
// the front end, emptied as a whole when the game stage changes.
//
// A position owns two entries of a four-entry bucket (white to move the even
// pair, black the odd pair, since the key has no side-to-move part): the deep
// slot keeps the deepest result, the recent slot the latest shallower one.  A
// new result at least as deep as the deep slot takes it, pushing a different
// position's result down into the recent slot.  Entry word 1 holds the score
// (14 bits, signed), the upper and lower bound bits (both set: empty), the
// depth (6 bits) and the best move as the piece's slot and the to-square.
#pragma once

#include <cstdint>

struct HashEntry {
    uint32_t key;  // hash_key of the position when stored
    uint32_t data; // score, bound bits, depth and move (see the table code)
};

constexpr uint32_t HASH_EMPTY_BITS = 0xC000; // both bound bits: the entry holds nothing
constexpr uint32_t HASH_UPPER = 0x4000;
constexpr uint32_t HASH_LOWER = 0x8000;
constexpr int HASH_SCORE_LIMIT = 8191;    // scores of this magnitude or more are never stored
constexpr long HASH_MAX_MEGABYTES = 1024; // a larger size gets this many megabytes

// Bound kinds returned by hash_probe.
constexpr int BOUND_EXACT = 0;
constexpr int BOUND_LOWER = -1;
constexpr int BOUND_UPPER = 1;

extern HashEntry *hash_table;
extern long hash_size; // number of entries, 0 without a table

// Number of entries that hash_allocate(n) would allocate (no allocation).
long hash_entries_for(long n);
// Frees any table and allocates a new one for n; returns the number of entries.
long hash_allocate(long n);
// Returns the permille of the table in use, sampled over its first thousand entries.
int hash_permille();
// Marks every entry empty (a change of game stage invalidates all scores).
void hash_mark_empty();
// Returns the entry of the current position that satisfies min_depth, or nullptr.
HashEntry *hash_lookup(int min_depth);
// Looks the position up; on a match gives depth, score, bound kind and the move's piece and to-square.
int hash_probe(int min_depth, int *depth, int *score, int *bound, int *piece, int *to);
// Narrows the window by a stored score of a bound kind; 1 when the score decides the node (best set).
int hash_narrow(int score, int bound, int *alpha, int *best, int *beta);
// Looks the position up and narrows the window; 1 when the entry decides the node (best set).
int hash_probe_bounds(int min_depth, int *alpha, int *best, int *beta, int *piece, int *to);
// Stores a node's result searched with the window (alpha, beta).
void hash_store(int depth, int alpha, int score, int beta, int piece, int to);
