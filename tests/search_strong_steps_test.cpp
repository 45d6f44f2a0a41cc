// The testable pieces of the strong profile's steps: the exchange gain that the pruning asks,
// the shape of the reduction table, and the check test made before a move.
#include <gtest/gtest.h>

#include "search/quiesce.h"
#include "tests/search_helpers.h"

namespace {

// Makes a move of the ply-0 list at ply 1 and returns what exchange_gain says of it.
int gain_of(const char *move, bool *at_least_gain, bool *at_least_more) {
    int slot = game_slot(move);
    if (slot == 0) return INFINITE_SCORE;
    ply_up();
    root_ply = ply;
    ply_count[ply] = 0;
    max_ply = MAX_SEARCH_PLY;
    int gain = INFINITE_SCORE;
    if (make_move(slot)) {
        gain = exchange_gain(slot);
        *at_least_gain = exchange_at_least(slot, gain);
        *at_least_more = exchange_at_least(slot, gain + 1);
    }
    unmake_move();
    ply_down();
    root_ply = ply;
    return gain;
}

} // namespace

TEST(StrongSteps, ExchangeGainOfCapturesAndQuietMoves) {
    const struct {
        const char *fen, *move;
        int gain;
    } rows[] = {
        // An undefended knight taken by a pawn.
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", KNIGHT_VALUE},
        // A pawn-defended pawn taken by the queen: the queen is lost for a pawn.
        {"4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", PAWN_VALUE - QUEEN_VALUE},
        // Rook takes rook, the king takes back.
        {"3rk3/8/8/8/8/8/8/3RK3 w - - 0 1", "d1d8", 0},
        // Rook takes a knight defended by a rook, with a second rook behind: RxN RxR RxR.
        {"3rk3/8/8/3n4/8/8/3R4/3RK3 w - - 0 1", "d2d5", KNIGHT_VALUE},
        // The same without the second rook: the knight for the rook.
        {"3rk3/8/8/3n4/8/8/3R4/4K3 w - - 0 1", "d2d5", KNIGHT_VALUE - ROOK_VALUE},
        // A quiet knight move onto a free square keeps everything, onto one a pawn guards loses the knight.
        {"4k3/8/4p3/8/8/8/8/4K1N1 w - - 0 1", "g1f3", 0},
        {"4k3/4p3/8/8/4N3/8/8/4K3 w - - 0 1", "e4d6", -KNIGHT_VALUE},
        // A quiet rook move to a square a bishop attacks and a pawn defends: the rook for the bishop.
        {"4k3/8/8/8/1b6/8/1P6/R5K1 w - - 0 1", "a1a3", BISHOP_VALUE - ROOK_VALUE},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " " + r.move);
        ASSERT_TRUE(search_position(r.fen, 4));
        bool holds = false, more = true;
        EXPECT_EQ(gain_of(r.move, &holds, &more), r.gain);
        // The threshold test agrees with the gain on both sides of it.
        EXPECT_TRUE(holds);
        EXPECT_FALSE(more);
    }
}

TEST(StrongSteps, TheReductionTableGrowsWithDepthAndMoveNumber) {
    for (int depth = 1; depth < REDUCTION_DEPTHS; depth++)
        for (int n = 1; n < REDUCTION_MOVES; n++) {
            int r = table_reduction(depth, n, 50, false, false);
            ASSERT_GE(r, 0);
            ASSERT_LE(r, depth - 1) << depth << " " << n;
            int fewer_moves = n > 1 ? table_reduction(depth, n - 1, 50, false, false) : 0;
            int shallower = depth > 1 ? table_reduction(depth - 1, n, 50, false, false) : 0;
            ASSERT_GE(r, fewer_moves) << depth << " " << n;
            ASSERT_GE(r, shallower) << depth << " " << n;
        }
    const struct {
        int depth, move_number;
        unsigned history;
        bool on_pv, killer;
        int r;
    } rows[] = {
        {1, 30, 50, false, false, 0},  // nothing to take at depth 1
        {2, 1, 50, false, false, 0},   // the first move
        {8, 2, 50, false, false, 1},   // 0.75 + ln 8 ln 2 / 2.25 = 1.39
        {8, 20, 50, false, false, 3},  // 0.75 + ln 8 ln 20 / 2.25 = 3.52
        {8, 20, 50, true, false, 2},   // one less on the variation
        {8, 20, 50, true, true, 1},    // and one less for a killer
        {8, 20, 80, false, false, 2},  // a good history: one less
        {8, 20, 10, false, false, 4},  // a poor one: one more
        {40, 200, 0, false, false, 8}, // beyond the table its last row and column: 7.07, and one more
        {3, 60, 0, false, false, 2},   // 2.75 and one more, but never more than depth - 1
    };
    for (const auto &r : rows)
        EXPECT_EQ(table_reduction(r.depth, r.move_number, r.history, r.on_pv, r.killer), r.r)
            << r.depth << " " << r.move_number << " " << r.history << " " << r.on_pv << r.killer;
}

TEST(StrongSteps, TheCheckTestBeforeAMoveMissesNoCheck) {
    const char *fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "4k3/8/8/4N3/8/8/8/4RK2 w - - 0 1",                          // every knight move uncovers the rook
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", // promotions and castling
    };
    for (const char *fen : fens) {
        SCOPED_TRACE(fen);
        ASSERT_TRUE(search_position(fen, 4));
        int checks = 0, cleared = 0;
        for (int slot = ply_first[0]; slot < ply_first[0] + ply_count[0]; slot++) {
            MoveRecord *m = move_stack[slot];
            if (m->captured || (m->flags & MF_NONE)) continue;
            ply_up();
            ply_count[ply] = 0;
            bool predicted = may_give_check(m);
            if (make_move(slot)) {
                bool check = king_attacked(opponent);
                checks += check;
                cleared += !predicted;
                EXPECT_TRUE(predicted || !check) << record_text(*m);
            }
            unmake_move();
            ply_down();
        }
        // The test clears most quiet moves, so that the pruning saves their make.
        EXPECT_GT(cleared, 0);
    }
}
