// Quiescence search and the exchange tests.
#include <gtest/gtest.h>

#include "search/quiesce.h"
#include "tests/search_helpers.h"

// Makes a capture of the ply-0 list at ply 1 and asks exchange_prune about it; counts the moves it made.
static int prune_after(const char *move, long *moves_made) {
    int slot = game_slot(move);
    if (slot == 0) return -1;
    ply_up();
    root_ply = ply;
    ply_count[ply] = 0;
    max_ply = MAX_SEARCH_PLY;
    int answer = -1;
    if (make_move(slot)) {
        long before = stat_srch;
        answer = exchange_prune(slot);
        *moves_made = stat_srch - before;
    }
    unmake_move();
    ply_down();
    root_ply = ply;
    return answer;
}

TEST(SearchQuiesce, ExchangePruneCases) {
    struct Row {
        const char *fen, *move;
        int prune;
        bool exchange_searched;
    };
    const Row rows[] = {
        // A pawn takes a defended queen: the victim is worth more.
        {"4k3/8/4p3/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0, false},
        // A queen takes a pawn defended by a pawn (which the queen then attacks): the exchange decides.
        {"4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 1, true},
        // A defended rook takes a knight defended by a pawn no slider attacks: pruned at once.
        {"4k3/8/2p5/3n4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 1, false},
        // Nothing can take back.
        {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 0, false},
        // The only recapturer is attacked by a white bishop: the exchange search decides (it loses).
        {"3bk3/8/8/n5B1/8/8/8/R3K3 w - - 0 1", "a1a5", 1, true},
        // A defended rook takes a bishop that only the queen defends: the exchange holds.
        {"q3k3/8/8/3b4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 0, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.fen);
        ASSERT_TRUE(search_position(r.fen, 4));
        long made = 0;
        EXPECT_EQ(prune_after(r.move, &made), r.prune);
        EXPECT_EQ(made > 0, r.exchange_searched);
    }
}

TEST(SearchQuiesce, ExchangeReturnsTheMaterialAfterTheBestCaptureSequence) {
    // Black to recapture on d5 after Rxb: Qxd5 Rxd5 would lose the queen, so black stands.
    ASSERT_TRUE(search_position("q3k3/8/8/3b4/8/8/3R4/3RK3 w - - 0 1", 4));
    int slot = game_slot("d2d5");
    ply_up();
    root_ply = ply;
    ply_count[ply] = 0;
    max_ply = MAX_SEARCH_PLY;
    ASSERT_EQ(make_move(slot), 1);
    int balance = side_to_move->material - opponent->material; // white's, after the capture
    EXPECT_EQ(-exchange(54 /* d5 */, -INFINITE_SCORE, INFINITE_SCORE), balance);
    unmake_move();
    ply_down();
    root_ply = ply;
}

TEST(SearchQuiesce, InCheckEveryEvasionIsSearchedAndNothingStandsPat) {
    // After Ra1 white is mated; standing pat would score its material instead.
    ASSERT_TRUE(search_position("r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 4));
    MoveRecord reply = child_result("a8a1", 0);
    EXPECT_EQ(reply.score, 2 - MATE_SCORE);
    // With an escape square the king's move is found: an ordinary score, white a rook for two pawns down.
    ASSERT_TRUE(search_position("r5k1/8/8/8/8/8/5PP1/6K1 b - - 0 1", 4));
    reply = child_result("a8a1", 0);
    EXPECT_GT(reply.score, -MATE_THRESHOLD);
    EXPECT_LT(reply.score, 0);
    EXPECT_FALSE(reply.flags & MF_NONE);
}

TEST(SearchQuiesce, AHangingQueenIsTakenAndAQuietPositionStandsPat) {
    ASSERT_TRUE(search_position("4k3/8/8/3q4/4P3/8/8/4K3 b - - 0 1", 4));
    MoveRecord taken = child_result("e8e7", 0); // exd5 wins the queen: white ends a pawn up
    EXPECT_GT(taken.score, 0);
    EXPECT_LT(taken.score, QUEEN_VALUE / 2);
    EXPECT_EQ(taken.from, 65);
    EXPECT_EQ(taken.to, 54);
    ASSERT_TRUE(search_position("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", 4));
    MoveRecord quiet = child_result("e8e7", 0); // nothing to take: the stand-pat score, a pawn up
    EXPECT_GT(quiet.score, 0);
    EXPECT_TRUE(quiet.flags & MF_NONE);
}

TEST(SearchQuiesce, PickQmoveBringsTheVariationMoveFromTheEndOfTheList) {
    ASSERT_TRUE(search_position("startpos", 4));
    int last = ply_count[ply];
    int code = move_code_at(last);
    MoveRecord *second = move_stack[1];
    EXPECT_EQ(pick_qmove(1, code), 1);
    EXPECT_EQ(move_code_at(1), code);
    EXPECT_EQ(move_stack[2], second);
    EXPECT_EQ(pick_qmove(last + 1, 0), 0);
}
