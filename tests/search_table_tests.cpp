// The transposition table: entry layout, slot choice, replacement and probes.
#include <gtest/gtest.h>

#include "tests/search_helpers.h"

// Checks the transposition table by writing results with hash_store and reading them back through
// hash_probe or hash_probe_bounds. Both work on the current hash_key and side to move, so a test
// sets up a position before it stores anything. The order of the stores matters: a position has a
// deep slot and a recent slot, and what a later store replaces depends on what the earlier ones
// left. The last two tests go beyond single entries: one repeats a whole search, the other runs
// prepare_stage on a small table of its own.
static const char *TABLE_FEN = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";

TEST(SearchTable, AnExactResultComesBackWithItsMove) {
    ASSERT_TRUE(search_position(TABLE_FEN, 4));
    hash_store(5, -100, 37, 100, 13, 65); // pawn e2 (number 13) to e4
    int depth, score, bound, piece, to;
    // The first argument is the least depth accepted: the entry of depth 5 answers a request for 1
    // but not one for 6.
    ASSERT_TRUE(hash_probe(1, &depth, &score, &bound, &piece, &to));
    EXPECT_EQ(depth, 5);
    EXPECT_EQ(score, 37);
    EXPECT_EQ(bound, BOUND_EXACT);
    EXPECT_EQ(piece, 13);
    EXPECT_EQ(to, 65);
    EXPECT_FALSE(hash_probe(6, &depth, &score, &bound, &piece, &to)); // not deep enough
    EXPECT_FALSE(hash_probe(0, &depth, &score, &bound, &piece, &to)); // quiescence entries only
}

TEST(SearchTable, BoundsAndNegativeScoresKeepTheirKind) {
    struct Row {
        int alpha, score, beta, bound, piece;
    };
    // A score equal to alpha already fails low: -50 against alpha -50 gives an upper bound. The
    // last row stores -8190 again, but inside the window -9000 to 9000, so it comes back exact and
    // with its move.
    const Row rows[] = {
        {-50, -50, 50, BOUND_UPPER, 0},   // fail low: no usable move
        {-50, 60, 50, BOUND_LOWER, 13},   // fail high
        {-50, -8190, 50, BOUND_UPPER, 0}, // the most negative storable score
        {-9000, -8190, 9000, BOUND_EXACT, 13},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.score);
        ASSERT_TRUE(search_position(TABLE_FEN, 4));
        hash_store(3, r.alpha, r.score, r.beta, 13, 65);
        int depth, score, bound, piece, to;
        ASSERT_TRUE(hash_probe(1, &depth, &score, &bound, &piece, &to));
        EXPECT_EQ(score, r.score);
        EXPECT_EQ(bound, r.bound);
        EXPECT_EQ(piece, r.piece);
        EXPECT_EQ(to, r.piece ? 65 : 0);
    }
}

TEST(SearchTable, AMateScoreIsNeverStoredAndRemovesThePositionsEntries) {
    ASSERT_TRUE(search_position(TABLE_FEN, 4));
    hash_store(8, -100, 10, 100, 13, 65);
    hash_store(2, -100, 11, 100, 13, 55);
    int depth, score, bound, piece, to;
    ASSERT_TRUE(hash_probe(1, &depth, &score, &bound, &piece, &to));
    // The stores at depths 8 and 2 fill both slots, and a probe at depth 1 would accept either, so
    // the miss below proves that both are gone.
    hash_store(4, -100, MATE_SCORE - 3, INFINITE_SCORE, 13, 65);
    EXPECT_FALSE(hash_probe(1, &depth, &score, &bound, &piece, &to));
    hash_store(4, -100, 8191, INFINITE_SCORE, 13, 65); // too large for the field
    EXPECT_FALSE(hash_probe(1, &depth, &score, &bound, &piece, &to));
}

TEST(SearchTable, TheSidesToMoveUseDifferentEntries) {
    ASSERT_TRUE(search_position(TABLE_FEN, 4));
    hash_store(3, -100, 20, 100, 13, 65);
    int depth, score, bound, piece, to;
    flip_side(+1);
    EXPECT_FALSE(hash_probe(1, &depth, &score, &bound, &piece, &to));
    hash_store(3, -100, -20, 100, 29, 45); // black's result for the same key
    ASSERT_TRUE(hash_probe(1, &depth, &score, &bound, &piece, &to));
    EXPECT_EQ(score, -20);
    EXPECT_EQ(piece, 29);
    // Both sides stored at depth 3; finding 20 again shows that black's store did not overwrite
    // white's entry.
    flip_side(-1);
    ASSERT_TRUE(hash_probe(1, &depth, &score, &bound, &piece, &to));
    EXPECT_EQ(score, 20);
    EXPECT_EQ(piece, 13);
}

TEST(SearchTable, AShallowerResultGoesToTheRecentSlotWhichIsProbedFirst) {
    ASSERT_TRUE(search_position(TABLE_FEN, 4));
    hash_store(10, -100, 10, 100, 13, 65);
    hash_store(3, -100, 3, 100, 13, 55);
    int depth, score, bound, piece, to;
    ASSERT_TRUE(hash_probe(1, &depth, &score, &bound, &piece, &to));
    EXPECT_EQ(depth, 3);
    // The recent entry of depth 3 is too shallow for a request of 4, so the probe goes on to the
    // deep slot.
    ASSERT_TRUE(hash_probe(4, &depth, &score, &bound, &piece, &to));
    EXPECT_EQ(depth, 10);
    // A result at least as deep overwrites the deep slot in place.
    hash_store(12, -100, 12, 100, 13, 65);
    ASSERT_TRUE(hash_probe(11, &depth, &score, &bound, &piece, &to));
    EXPECT_EQ(score, 12);
    ASSERT_TRUE(hash_probe(1, &depth, &score, &bound, &piece, &to));
    EXPECT_EQ(depth, 3);
}

TEST(SearchTable, ADifferentPositionInTheDeepSlotMovesToTheRecentSlot) {
    ASSERT_TRUE(search_position(TABLE_FEN, 4));
    hash_store(6, -100, 6, 100, 13, 65);
    uint32_t first_key = hash_key;
    // Another position with the same bucket: only the key differs.
    hash_key = first_key + (uint32_t)hash_size;
    // The sum can wrap at 32 bits, and the bucket then changes unless the size divides 2^32. With
    // size 10, key 4294967290 is in bucket 0 but wraps to 4, in bucket 4.
    if (hash_key % (uint32_t)hash_size != first_key % (uint32_t)hash_size) GTEST_SKIP();
    hash_store(7, -100, 7, 100, 13, 55);
    int depth, score, bound, piece, to;
    ASSERT_TRUE(hash_probe(1, &depth, &score, &bound, &piece, &to));
    EXPECT_EQ(score, 7);
    // The first position must still be found under its own key; a store that simply overwrote the
    // deep slot would lose it.
    hash_key = first_key;
    ASSERT_TRUE(hash_probe(1, &depth, &score, &bound, &piece, &to));
    EXPECT_EQ(score, 6);
    EXPECT_EQ(depth, 6);
}

TEST(SearchTable, ProbeBoundsNarrowsTheWindowOrDecides) {
    struct Row {
        int alpha, score, beta; // stored with the window (alpha, beta)
        int probe_alpha, probe_beta;
        int decisive, best, new_alpha, new_beta;
    };
    // A deciding bound returns the edge of the probe's window, not the stored score: lower bound
    // 200 against beta 150 gives best 150. An exact score comes back as it is, even outside the
    // window: 30 for (-10, 10). When nothing is decided, best keeps its starting 0 and one edge
    // moves to the stored score.
    const Row rows[] = {
        {-100, 30, 100, -10, 10, 1, 30, -10, 10},     // exact
        {-100, 200, 100, 0, 150, 1, 150, 0, 150},     // lower bound above beta
        {-100, 200, 100, 0, 300, 0, 0, 200, 300},     // lower bound raises alpha
        {-100, -200, 100, -150, 0, 1, -150, -150, 0}, // upper bound below alpha
        {-100, -200, 100, -300, 0, 0, 0, -300, -200}, // upper bound lowers beta
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.score);
        ASSERT_TRUE(search_position(TABLE_FEN, 4));
        hash_store(0, r.alpha, r.score, r.beta, 13, 65);
        int alpha = r.probe_alpha, beta = r.probe_beta, best = 0, piece, to;
        EXPECT_EQ(hash_probe_bounds(0, &alpha, &best, &beta, &piece, &to), r.decisive);
        EXPECT_EQ(best, r.best);
        EXPECT_EQ(alpha, r.new_alpha);
        EXPECT_EQ(beta, r.new_beta);
    }
}

TEST(SearchTable, WithoutATableEveryProbeMisses) {
    ASSERT_TRUE(search_position(TABLE_FEN, 4));
    search_options &= ~SO_HASH;
    hash_store(5, -100, 37, 100, 13, 65);
    int depth, score, bound, piece, to;
    EXPECT_FALSE(hash_probe(1, &depth, &score, &bound, &piece, &to));
    // With the table on again, a second miss shows that the store itself wrote nothing. The check
    // before this line is an EXPECT, so a failure there still reaches the restore.
    search_options |= SO_HASH;
    EXPECT_FALSE(hash_probe(1, &depth, &score, &bound, &piece, &to));
}

TEST(SearchTable, ASearchFillsTheTableAndARepeatedSearchUsesIt) {
    ASSERT_TRUE(search_position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1", 5));
    MoveRecord first = run_root_search();
    long nodes_first = stat_srch;
    // Both runs must have the same depth, since a shallower second one would search fewer nodes
    // even without the table.
    search_limits.depth = 5;
    MoveRecord second = run_root_search();
    EXPECT_LT(stat_srch, nodes_first);
    EXPECT_GT(stat_hits, 0);
    EXPECT_EQ(first.score, second.score);
}

// Sets up a FEN at a later game ply of the same parity when asked, and measures the stage.
static void stage_at(const char *fen, int at_ply = 0) {
    // A failed ASSERT_TRUE leaves only this helper, not the calling test.
    ASSERT_TRUE(setup_position(fen));
    if (at_ply) {
        game_ply = at_ply;
        set_sides();
    }
    compute_game_stage();
}

TEST(SearchTable, TheDriverEmptiesTheTableOnlyOnAStageChange) {
    constexpr int ENTRIES = 16;
    HashEntry table[ENTRIES];
    HashEntry *saved_table = hash_table;
    long saved_size = hash_size;
    uint32_t saved_options = search_options;
    hash_table = table, hash_size = ENTRIES;
    search_options |= SO_HASH;
    auto fill = [&] {
        for (int i = 0; i < ENTRIES; i++)
            table[i] = {0x1234u + i, 0x0123u};
    };
    stage_at("startpos");
    // Makes the opening the current stage whatever stage earlier tests left, so the result is
    // ignored; the next call then sees no change.
    prepare_stage();
    fill();
    EXPECT_EQ(prepare_stage(), 0);
    for (const HashEntry &e : table)
        EXPECT_EQ(e.data, 0x0123u);
    stage_at("4k3/b4ppp/8/8/8/8/B4PPP/4K3 w", 41);
    EXPECT_EQ(prepare_stage(), 1);
    for (const HashEntry &e : table) {
        EXPECT_EQ(e.data & HASH_EMPTY_BITS, HASH_EMPTY_BITS);
        EXPECT_EQ(e.data & ~HASH_EMPTY_BITS, 0x0123u); // only the bound bits are set
    }
    // Without a hash table a change touches nothing.
    search_options &= ~SO_HASH;
    // The stage change above marked the entries empty, so they need their plain data again before
    // the comparison below.
    fill();
    stage_at("startpos");
    EXPECT_EQ(prepare_stage(), 1);
    for (const HashEntry &e : table)
        EXPECT_EQ(e.data, 0x0123u);
    // The table is a local array, so hash_table must stop pointing to it before the test returns.
    hash_table = saved_table, hash_size = saved_size, search_options = saved_options;
}
