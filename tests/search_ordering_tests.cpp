// Move ordering: the picker's ranks, root order, killers, history, subtree sizes.
#include <gtest/gtest.h>

#include <cstdio>

#include "common/log.h"
#include "frontend/output.h"
#include "search/ordering.h"
#include "tests/search_helpers.h"

// Prepares the ply-0 list of a position with clean ordering tables.
static void ordering_position(const char *fen) {
    // ASSERT_TRUE returns from the function it stands in, so this helper must be void. The tables
    // are cleared after the position is set up, so each test starts without killers, history or
    // subtree sizes.
    ASSERT_TRUE(search_position(fen, 4));
    clear_ordering();
}

TEST(SearchOrdering, ALeadingCaptureIsServedInGeneratorOrder) {
    ordering_position("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    MoveRecord *first = move_stack[1];
    ASSERT_NE(first->captured, 0);
    // The zeros mean there is no variation move and no hash move to put ahead of the capture.
    EXPECT_EQ(pick_move(1, 0, 0), 1);
    EXPECT_EQ(move_stack[1], first);
}

// Each call brings its choice to the slot it is given. Both calls pass the same two codes, but the
// second starts at slot 2, behind the variation move already placed, so the hash move ranks next.
TEST(SearchOrdering, TheVariationMoveComesFirstThenTheHashMove) {
    ordering_position("startpos");
    EXPECT_EQ(pick_move(1, named_code("e2e4"), named_code("d2d4")), 1);
    EXPECT_EQ(move_code_at(1), named_code("e2e4"));
    EXPECT_EQ(pick_move(2, named_code("e2e4"), named_code("d2d4")), 2);
    EXPECT_EQ(move_code_at(2), named_code("d2d4"));
}

TEST(SearchOrdering, AKillerThatIsAlsoTheHashMoveRanksAsTheHashMove) {
    ordering_position("startpos");
    killers[ply][0] = (uint32_t)named_code("b1c3");
    pick_move(1, 0, named_code("g1f3"));
    EXPECT_EQ(move_code_at(1), named_code("g1f3"));
    // Now one move holds both ranks, and it must still come first.
    killers[ply][0] = (uint32_t)named_code("g1f3");
    pick_move(1, 0, named_code("g1f3"));
    EXPECT_EQ(move_code_at(1), named_code("g1f3"));
}

TEST(SearchOrdering, KillersComeInTheirOrderThenSubtreeSizes) {
    ordering_position("startpos");
    killers[ply][0] = (uint32_t)named_code("h2h3");
    killers[ply][1] = (uint32_t)named_code("a2a3");
    // The subtree sizes are indexed by piece number and target square, so the knight's number is
    // read from the board.
    int knight = board_index[97];      // g1
    best_move_nodes[knight][76] = 500; // Nf3 (f3 = 76)
    pick_move(1, 0, 0);
    pick_move(2, 0, 0);
    pick_move(3, 0, 0);
    EXPECT_EQ(move_code_at(1), named_code("h2h3"));
    EXPECT_EQ(move_code_at(2), named_code("a2a3"));
    EXPECT_EQ(move_code_at(3), named_code("g1f3"));
    // Slots here start at 1, so with 20 moves this asks for slot 21, just past the list, and 0
    // says nothing is left.
    EXPECT_EQ(pick_move(ply_count[ply] + 1, 0, 0), 0);
}

TEST(SearchOrdering, KillerUpdateKeepsTwoQuietMovesNewestFirst) {
    ordering_position("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    int capture = 1, quiet = 0;
    for (int s = 1; s <= ply_count[ply]; s++)
        if (!move_stack[s]->captured && !quiet) quiet = s;
    // The capture leads the list at slot 1 and must leave the killers empty. The quiet move is
    // entered twice but takes one entry, so a repeat doesn't fill the second.
    killer_update(capture);
    EXPECT_EQ(killers[ply][0], 0u);
    killer_update(quiet);
    killer_update(quiet);
    EXPECT_EQ(killers[ply][0], (uint32_t)move_code_at(quiet));
    EXPECT_EQ(killers[ply][1], 0u);
}

TEST(SearchOrdering, HistoryOverflowHalvesTheTableAndWritesALogLine) {
    ordering_position("startpos");
    LogCapture log;
    int e4 = 0;
    for (int s = 1; s <= ply_count[ply]; s++)
        if (move_code_at(s) == named_code("e2e4")) e4 = s;
    ASSERT_NE(e4, 0);
    // This is the largest total kept without halving. One more makes 0x1000000, which is halved to
    // 0x800000 in both the entry and the maximum, while the log shows the total before halving.
    history_update(e4, 0xFFFFFF);
    EXPECT_EQ(history_percent(85, 65), 100u);
    EXPECT_EQ(history_percent(85, 75), 0u);
    history_update(e4, 1);
    EXPECT_EQ(history_max, 0x800000u);
    EXPECT_EQ(history_good[85][65], 0x800000u);
    EXPECT_EQ(log.text(), "History overflow: 01000000 (e2-e4)\n");
}

TEST(SearchOrdering, HistoryPercentIsRoundedAndFullWithoutHistory) {
    clear_ordering();
    EXPECT_EQ(history_percent(85, 65), 100u);
    // Percentages are relative to this maximum: 1 of 3 gives 33, and 2 of 3 gives 67 where
    // truncation would give 66.
    history_max = 3;
    history_good[85][65] = 1;
    EXPECT_EQ(history_percent(85, 65), 33u);
    history_good[85][65] = 2;
    EXPECT_EQ(history_percent(85, 65), 67u);
    clear_ordering();
}

TEST(SearchOrdering, NodeCountsMarkFailHighsAndHalveBeforeOverflow) {
    ordering_position("startpos");
    const MoveRecord *m = move_stack[1];
    // The fourth argument is the score, set between the bounds 0 and 50. A score of 0 doesn't beat
    // the lower bound, 10 adds its nodes, and 50 reaches the upper bound, so it also sets the
    // fail-high mark.
    node_count_update(3, 1, 0, 0, 50, 1000); // no improvement: nothing
    EXPECT_EQ(best_move_nodes[m->piece][m->to], 0u);
    node_count_update(3, 1, 0, 10, 50, 1000);
    EXPECT_EQ(best_move_nodes[m->piece][m->to], 1000u);
    node_count_update(3, 1, 0, 50, 50, 24);
    EXPECT_EQ(best_move_nodes[m->piece][m->to], NODES_FAIL_HIGH | 1024u);
    // Adding 0x20 would carry the count into bit 28, so the old count and the added nodes are
    // halved first. The mark survives, and the unrelated entry drops from 100 to 50 because the
    // whole table is scaled.
    best_move_nodes[m->piece][m->to] = NODES_FAIL_HIGH | 0x0FFFFFF0u;
    best_move_nodes[1][95] = 100;
    node_count_update(3, 1, 0, 10, 50, 0x20);
    EXPECT_EQ(best_move_nodes[m->piece][m->to], NODES_FAIL_HIGH | (0x07FFFFF8u + 0x10u));
    EXPECT_EQ(best_move_nodes[1][95], 50u);
}

TEST(SearchOrdering, RootOrderKeepsPreviousBestMovesSortsTheRestAndDropsLostMoves) {
    ordering_position("startpos");
    ply_up();
    root_ply = ply;
    iteration_depth = 2;
    generate_moves(SELECT_ALL, 1);
    int first = ply_first[ply], count = ply_count[ply];
    ASSERT_EQ(count, 20);
    for (int i = 0; i < count; i++)
        move_stack[first + i]->score = i; // ascending
    move_stack[first]->flags |= MF_WAS_BEST;
    move_stack[first]->score = -MATE_SCORE + 5;     // a previous best is kept whatever its score
    move_stack[first + 3]->score = -INFINITE_SCORE; // illegal or mated
    // A score exactly at the negative threshold is dropped too, which leaves 18 of the 20 moves.
    move_stack[first + 4]->score = -MATE_THRESHOLD;
    MoveRecord *lead = move_stack[first];
    root_order();
    EXPECT_EQ(move_stack[first], lead);
    EXPECT_EQ(ply_count[ply], 18);
    // The comparison starts after the lead, whose low score would break the descending order.
    for (int i = 1; i < 17; i++)
        EXPECT_GE(move_stack[first + i]->score, move_stack[first + i + 1]->score);
    EXPECT_EQ(move_stack[first + 1]->score, 19);
    ply_down();
    root_ply = ply;
}

TEST(SearchOrdering, RootSelectBringsTheLargestSubtreeToTheCursor) {
    ordering_position("startpos");
    ply_up();
    root_ply = ply;
    generate_moves(SELECT_ALL, 1);
    int first = ply_first[ply];
    // The pointer identifies the move after the list is rearranged, when its slot no longer does.
    const MoveRecord *target = move_stack[first + 7];
    best_move_nodes[target->piece][target->to] = 77;
    const MoveRecord *second = move_stack[first + 1];
    root_select(first);
    EXPECT_EQ(move_stack[first], target);
    // A plain swap with the cursor would have left this move at first + 1.
    EXPECT_EQ(move_stack[first + 2], second); // the others keep their order, shifted by one
    ply_down();
    root_ply = ply;
}
