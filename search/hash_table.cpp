// Sizing of the transposition table: one zeroed block, halved until it fits.
//
// Every node probes the table at a random place, so on Linux the block is aligned to
// 2 MB and asked for on huge pages (one TLB entry per 2 MB instead of per 4 KB); the
// kernel may refuse, and elsewhere the block is a plain allocation.
#include "search/hash_table.h"

#include <cstdlib>
#include <cstring>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "common/codes.h"
#include "search/search_state.h"

// Tunables of the sizing.
constexpr long MEGABYTE_LIMIT = 1000000; // smaller values are megabytes, larger ones entries
constexpr long ENTRIES_PER_MEGABYTE = 131072;
constexpr long MIN_ENTRIES = 1000000;
constexpr long MAX_ENTRIES =
    HASH_MAX_MEGABYTES * ENTRIES_PER_MEGABYTE; // an entry count is capped as megabytes are
constexpr long FLOOR_ENTRIES = 2000;           // below this the engine runs without a table
constexpr size_t HUGE_PAGE_BYTES = 2 * 1024 * 1024;
constexpr long HASH_SAMPLE = 1000; // entries looked at for the share in use
static_assert(sizeof(HashEntry) == 8, "an entry is two 32-bit words");

HashEntry *hash_table = nullptr;
long hash_size = 0;

long hash_entries_for(long n) {
    if (n <= 0) return 0;
    if (n >= MEGABYTE_LIMIT) return n > MAX_ENTRIES ? MAX_ENTRIES : n;
    long megabytes = n > HASH_MAX_MEGABYTES ? HASH_MAX_MEGABYTES : n;
    long entries = megabytes * ENTRIES_PER_MEGABYTE;
    return entries < MIN_ENTRIES ? MIN_ENTRIES : entries;
}

// Returns a zeroed block of bytes, on huge pages where the system gives them, or nullptr.
static void *allocate_block(size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= HUGE_PAGE_BYTES) {
        void *block = nullptr;
        if (posix_memalign(&block, HUGE_PAGE_BYTES, bytes) == 0) {
            madvise(block, bytes, MADV_HUGEPAGE); // advice only: a refusal leaves normal pages
            memset(block, 0, bytes);
            return block;
        }
    }
#endif
    return calloc(bytes, 1);
}

long hash_allocate(long n) {
    // Release the old table first: its contents never survive a resize.
    free(hash_table);
    hash_table = nullptr;
    hash_size = 0;
    search_options &= ~SO_HASH;
    for (long entries = hash_entries_for(n); entries > FLOOR_ENTRIES; entries /= 2) {
        HashEntry *block = (HashEntry *)allocate_block((size_t)entries * sizeof(HashEntry));
        if (!block) continue;
        hash_table = block;
        hash_size = entries;
        hash_mark_empty();
        search_options |= SO_HASH;
        break;
    }
    return hash_size;
}

int hash_permille() {
    long sample = hash_size < HASH_SAMPLE ? hash_size : HASH_SAMPLE;
    if (sample == 0) return 0;
    long used = 0;
    for (long i = 0; i < sample; i++)
        if ((hash_table[i].data & HASH_EMPTY_BITS) != HASH_EMPTY_BITS) used++;
    return (int)(used * 1000 / sample);
}

void hash_mark_empty() {
    // Whole entries as 64-bit words: the compiler then sets the bits of several at once.
    const HashEntry empty = {0, HASH_EMPTY_BITS};
    uint64_t bits;
    memcpy(&bits, &empty, sizeof bits);
    HashEntry *table = hash_table;
    long size = hash_size;
    for (long i = 0; i < size; i++) {
        uint64_t word;
        memcpy(&word, &table[i], sizeof word);
        word |= bits;
        memcpy(&table[i], &word, sizeof word);
    }
}
