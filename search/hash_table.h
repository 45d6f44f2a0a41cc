// Transposition table: one block of 8-byte entries, sized at start-up and by
// the front end, emptied as a whole when the game stage changes.
#pragma once

#include <cstdint>

struct HashEntry {
    uint32_t key;   // hash_key of the position when stored
    uint32_t data;  // score, bound bits, depth and move (see the table code)
};

constexpr uint32_t HASH_EMPTY_BITS = 0xC000;  // both bound bits: the entry holds nothing

extern HashEntry *hash_table;
extern long hash_size;  // number of entries, 0 without a table

// Number of entries that hash_allocate(n) would allocate (no allocation).
long hash_entries_for(long n);
// Frees any table and allocates a new one for n; returns the number of entries.
long hash_allocate(long n);
// Marks every entry empty (a change of game stage invalidates all scores).
void hash_mark_empty();
