// Sizing of the transposition table.
#include <gtest/gtest.h>

#include <cstdint>

#include "search/hash_table.h"
#include "search/search_state.h"

TEST(FrontendHashSize, EntriesForMegabytesAndCounts) {
    const struct {
        long n, entries;
    } cases[] = {{-1, 0},
                 {0, 0},
                 {1, 1000000},
                 {7, 1000000},
                 {16, 2097152},
                 {128, 16777216},
                 {2000, 134217728},
                 {999999, 134217728},
                 {1000000, 1000000},
                 {5000000, 5000000},
                 {1L << 40, 134217728}};
    for (const auto &c : cases)
        EXPECT_EQ(hash_entries_for(c.n), c.entries) << c.n;
}

TEST(FrontendHashSize, AllocateMarksEveryEntryEmptyAndReleaseLeavesNoTable) {
    long saved = hash_size;
    EXPECT_EQ(hash_allocate(1), 1000000);
    EXPECT_EQ(hash_size, 1000000);
    EXPECT_TRUE(search_options & SO_HASH);
    for (long i = 0; i < hash_size; i += 9973)
        EXPECT_EQ(hash_table[i].data & HASH_EMPTY_BITS, HASH_EMPTY_BITS);
    hash_table[5].data = 0x1234;
    hash_mark_empty();
    EXPECT_EQ(hash_table[5].data & HASH_EMPTY_BITS, HASH_EMPTY_BITS);
    // Emptying sets the two bound bits of every entry, the last one too, and nothing else.
    long last = hash_size - 1;
    hash_table[6] = {0xDEADBEEF, 0x00051234};
    hash_table[last] = {0x01020304, 0x00000001};
    hash_mark_empty();
    EXPECT_EQ(hash_table[6].key, 0xDEADBEEFu);
    EXPECT_EQ(hash_table[6].data, 0x00051234u | HASH_EMPTY_BITS);
    EXPECT_EQ(hash_table[last].key, 0x01020304u);
    EXPECT_EQ(hash_table[last].data, 0x00000001u | HASH_EMPTY_BITS);
#if defined(__linux__)
    // A table of 2 MB or more starts on a huge-page boundary, where the kernel may map huge pages.
    EXPECT_EQ((uintptr_t)hash_table % (2 * 1024 * 1024), 0u);
#endif
    EXPECT_EQ(hash_allocate(0), 0);
    EXPECT_EQ(hash_table, nullptr);
    EXPECT_FALSE(search_options & SO_HASH);
    EXPECT_EQ(hash_allocate(-1), 0);
    if (saved > 0) hash_allocate(saved);
}
