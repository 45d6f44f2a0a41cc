// Sizing of the transposition table: one zeroed block, halved until it fits.
#include "search/hash_table.h"

#include <cstdlib>

#include "common/codes.h"
#include "search/search_state.h"

// Tunables of the sizing.
constexpr long MEGABYTE_LIMIT = 1000000; // smaller values are megabytes, larger ones entries
constexpr long MAX_MEGABYTES = 1024;
constexpr long ENTRIES_PER_MEGABYTE = 131072;
constexpr long MIN_ENTRIES = 1000000;
constexpr long MAX_ENTRIES =
    MAX_MEGABYTES * ENTRIES_PER_MEGABYTE; // an entry count is capped as megabytes are
constexpr long FLOOR_ENTRIES = 2000;      // below this the engine runs without a table

HashEntry *hash_table = nullptr;
long hash_size = 0;

long hash_entries_for(long n) {
    if (n <= 0) return 0;
    if (n >= MEGABYTE_LIMIT) return n > MAX_ENTRIES ? MAX_ENTRIES : n;
    long megabytes = n > MAX_MEGABYTES ? MAX_MEGABYTES : n;
    long entries = megabytes * ENTRIES_PER_MEGABYTE;
    return entries < MIN_ENTRIES ? MIN_ENTRIES : entries;
}

long hash_allocate(long n) {
    // Release the old table first: its contents never survive a resize.
    free(hash_table);
    hash_table = nullptr;
    hash_size = 0;
    search_options &= ~SO_HASH;
    for (long entries = hash_entries_for(n); entries > FLOOR_ENTRIES; entries /= 2) {
        HashEntry *block = (HashEntry *)calloc((size_t)entries, sizeof(HashEntry));
        if (!block) continue;
        hash_table = block;
        hash_size = entries;
        hash_mark_empty();
        search_options |= SO_HASH;
        break;
    }
    return hash_size;
}

void hash_mark_empty() {
    for (long i = 0; i < hash_size; i++)
        hash_table[i].data |= HASH_EMPTY_BITS;
}
