// Mates, stalemates and draws found by the search.
#include <gtest/gtest.h>

#include <initializer_list>

#include "tests/search_helpers.h"

struct MateCase {
    const char *fen;
    int moves; // mate in this many moves
};

// Positions with a forced mate; the brute-force oracle confirms the first move.
static const MateCase mate_cases[] = {
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1},                                  // back rank
    {"6rk/6pp/8/6N1/8/8/8/6K1 w - - 0 1", 1},                                  // smothered
    {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 1},                                  // black to move
    {"k7/2P5/1K6/8/8/8/8/8 w - - 0 1", 1},                                     // by promotion
    {"7k/8/6K1/8/8/8/8/Q7 w - - 0 1", 1},                                      // queen
    {"3q2k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},                            // by a capture
    {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 0 1", 1}, // on f7
    {"7k/8/5K2/8/8/8/8/R7 w - - 0 1", 2},                                      // quiet king move first
    {"k7/8/2K5/8/8/8/8/1R6 w - - 0 1", 2},
    {"7k/8/8/6K1/8/8/8/R7 w - - 0 1", 2},
    {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 0", 2}, // knight sacrifice
    {"k7/8/8/2K5/8/8/8/1R6 w - - 0 1", 3},
    {"7k/8/8/5K2/8/8/8/6Q1 w - - 0 1", 2},
    {"k7/8/2K5/8/8/8/8/7Q w - - 0 1", 2},
};

TEST(SearchMate, MatesAreFoundWithTheMateScoreAndTheRightFirstMove) {
    for (const MateCase &c : mate_cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(search_position(c.fen, 2 * c.moves + 3));
        MoveRecord best = run_root_search();
        EXPECT_EQ(best.score, MATE_SCORE - 2 * c.moves);
        EXPECT_EQ(stop_iterating, 1);
        EXPECT_LE(iteration_depth, 2 * c.moves - 1); // the mate ends the search at once
        char move[8];
        strcpy(move, move_name(best));
        ASSERT_TRUE(search_position(c.fen, 1));
        EXPECT_TRUE(oracle_move_mates(move, c.moves)) << move;
        if (c.moves > 1) {
            EXPECT_FALSE(oracle_mates_within_from_game(c.moves - 1));
        }
    }
}

TEST(SearchMate, TheMatedSideScoresMinusMateScorePlusPly) {
    // Black's only move allows Rh1 mate: black is mated at ply 3.
    ASSERT_TRUE(search_position("7k/5K2/8/8/8/8/8/R7 b - - 0 1", 8));
    MoveRecord best = run_root_search();
    EXPECT_EQ(best.score, -(MATE_SCORE - 3));
    EXPECT_EQ(stop_iterating, 1);
    // The node that is mated at ply 2 reports ply - MATE_SCORE.
    ASSERT_TRUE(search_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 8));
    MoveRecord reply = child_result("a1a8", 1);
    EXPECT_EQ(reply.score, 2 - MATE_SCORE);
    EXPECT_TRUE(reply.flags & MF_NONE);
}

TEST(SearchMate, StalemateBelowTheRootScoresZero) {
    // Any white move leaves black without a move and not in check.
    ASSERT_TRUE(search_position("7k/5Q2/8/6K1/8/8/8/8 w - - 0 1", 8));
    for (const char *move : {"g5g6", "g5h5", "g5f4"}) {
        SCOPED_TRACE(move);
        MoveRecord reply = child_result(move, 3);
        EXPECT_EQ(reply.score, 0);
        EXPECT_TRUE(reply.flags & MF_NONE);
    }
    // The root avoids it when it can mate instead.
    MoveRecord best = run_root_search();
    EXPECT_GT(best.score, MATE_THRESHOLD);
}

TEST(SearchMate, StalemateAtTheRootEndsTheSearchWithoutNodes) {
    ASSERT_TRUE(search_position("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 8));
    MoveRecord best = run_root_search();
    EXPECT_TRUE(best.flags & MF_NONE);
    EXPECT_EQ(best.score, 0);
    EXPECT_EQ(stop_iterating, 1);
}

// Walks a line of moves below the root, as the search does, and asks the draw test at its end.
static int repetition_after(std::initializer_list<const char *> line) {
    search_flags |= SF_SEARCHING;
    ply_up();
    root_ply = ply;
    int made = 0, answer = -1;
    for (const char *m : line) {
        int from = named_square(m), to = named_square(m + 2);
        int first = generate_moves(SELECT_ALL, 1), slot = 0;
        for (int s = first; s < first + ply_count[ply]; s++)
            if (move_stack[s]->from == from && move_stack[s]->to == to) slot = s;
        if (slot == 0 || make_move(slot) != 1) break;
        flip_side(+1);
        ply_up();
        made++;
    }
    if (made == (int)line.size()) answer = is_repetition();
    for (; made > 0; made--) {
        ply_down();
        flip_side(-1);
        unmake_move();
    }
    ply_down();
    root_ply = ply;
    search_flags = 0;
    return answer;
}

TEST(SearchDraw, ARepetitionOfAGamePositionBeforeTheRootIsADraw) {
    // After Nf3 Nf6 Ng1 Ng8, Nf3 again repeats the position after the first Nf3.
    ASSERT_TRUE(search_position("startpos", 8));
    for (const char *m : {"g1f3", "g8f6", "f3g1", "f6g8"})
        play_game_move(m);
    EXPECT_EQ(repetition_after({"g1f3"}), 1);
    EXPECT_EQ(repetition_after({"b1c3"}), 0);
    EXPECT_EQ(repetition_after({"b1c3", "g8f6", "c3b1", "f6g8"}), 1); // the start position again
}

TEST(SearchDraw, ARepetitionInsideTheSearchIsADraw) {
    ASSERT_TRUE(search_position("startpos", 8));
    EXPECT_EQ(repetition_after({"g1f3", "g8f6", "f3g1"}), 0);
    EXPECT_EQ(repetition_after({"g1f3", "g8f6", "f3g1", "f6g8"}), 1);
    EXPECT_EQ(repetition_after({"g1f3", "g8f6", "f3g5", "f6g8", "g5f3"}), 1); // after a detour
    EXPECT_EQ(repetition_after({"g1f3", "g8f6", "e2e4", "f6g8", "f3g1"}), 0); // a pawn move between
}

TEST(SearchDraw, RepeatingLinesScoreZeroInTheNodeSearch) {
    // The node after the repeating Nf3 ends at once with a draw.
    ASSERT_TRUE(search_position("startpos", 8));
    for (const char *m : {"g1f3", "g8f6", "f3g1", "f6g8"})
        play_game_move(m);
    long before = stat_srch;
    MoveRecord reply = child_result("g1f3", 4);
    EXPECT_EQ(reply.score, 0);
    EXPECT_EQ(stat_srch, before + 1); // only the root move itself was made
}

TEST(SearchDraw, OneHundredReversiblePliesAreADrawWithoutARepetition) {
    ASSERT_TRUE(search_position("4k3/8/8/8/8/8/8/4K3 w - - 0 1", 8));
    constexpr int PLIES = 150;
    game_ply = PLIES + 1;
    set_sides();
    // King moves with keys that never match the position.
    for (int k = 0; k < PLIES; k++) {
        HistoryEntry &e = game_history[HISTORY_SIZE - 1 - k];
        e.move = MoveRecord{(uint8_t)(k % 2 ? 17 : 1), 95, 96, 0, 0, 0};
        e.key = hash_key ^ (0x1000u + (uint32_t)k);
    }
    EXPECT_EQ(is_repetition(), 1);
    // A capture 60 plies back breaks the chain.
    game_history[HISTORY_SIZE - 60].move.captured = 9;
    EXPECT_EQ(is_repetition(), 0);
    game_history[HISTORY_SIZE - 60].move.captured = 0;
    // So does a pawn move.
    game_history[HISTORY_SIZE - 99].move.piece = 9;
    EXPECT_EQ(is_repetition(), 0);
}
