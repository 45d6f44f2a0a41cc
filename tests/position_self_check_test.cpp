// The self-checks: ZORNET_ASSERT, and the position checks that debug builds run after
// every make and unmake and at the end of every search node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/assert.h"
#include "position/board.h"
#include "position/invariants.h"
#include "position/make_move.h"
#include "position/move_stack.h"
#include "tests/position_support.h"
#include "tests/test_support.h"

namespace {

TEST(SelfCheckDeathTest, AFailedCheckEndsTheProgramInADebugBuildOnly) {
#ifdef NDEBUG
    // Compiled to nothing: the condition is not even evaluated.
    int evaluated = 0;
    ZORNET_ASSERT(++evaluated == 0);
    EXPECT_EQ(evaluated, 0);
#else
    EXPECT_EXIT(ZORNET_ASSERT(1 + 1 == 3), ::testing::ExitedWithCode(1),
                "^\\*\\*\\* ERROR in tests/position_self_check_test\\.cpp:[0-9]+: 1 \\+ 1 == 3 \\*\\*\\*$");
#endif
}

// Makes the listed move at ply 0; its record, or none when the move is not listed.
MoveRecord *make_listed(const char *move) {
    int slot = find_listed(move);
    if (slot == 0) return nullptr;
    make_move(slot);
    return move_stack[slot];
}

TEST(SelfCheck, TheMoveCheckSeesEachSquareTheMoveLeftWrong) {
    // Each row: a position, a move, whether the fault is planted after make or after unmake,
    // the square whose board entry is spoilt, and the difference named.
    const std::vector<std::string> to_en_passant = {"e2e4", "a7a6", "e4e5", "d7d5"};
    const struct {
        const char *fen;
        std::vector<std::string> line;
        const char *move;
        bool made;
        int square; // mailbox number
        const char *why;
    } cases[] = {
        {"startpos", {}, "e2e4", true, 85, "from-square after make"},
        {"startpos", {}, "e2e4", true, 65, "mover after make"},
        {"startpos", to_en_passant, "e5d6", true, 54, "en-passant square after make"},
        {"startpos", to_en_passant, "e5d6", false, 54, "captured piece after unmake"},
        {"startpos", to_en_passant, "e5d6", false, 44, "to-square after unmake"},
        {"4k3/8/8/8/8/8/8/4K2R w K", {}, "e1g1", false, 95, "mover after unmake"},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w", {}, "e4d5", false, 54, "captured piece after unmake"},
    };
    start_engine();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        setup_position(c.fen);
        ASSERT_TRUE(play_line(c.line));
        MoveRecord *rec = make_listed(c.move);
        ASSERT_NE(rec, nullptr);
        char why[96] = "";
        EXPECT_TRUE(move_squares_are_ok(rec, true, why, sizeof why)) << why;
        if (!c.made) {
            unmake_move();
            EXPECT_TRUE(move_squares_are_ok(rec, false, why, sizeof why)) << why;
        }
        auto saved = board_mask[c.square];
        board_mask[c.square] ^= 0x01;
        EXPECT_FALSE(move_squares_are_ok(rec, c.made, why, sizeof why));
        EXPECT_EQ(std::string(why).rfind(c.why, 0), 0u) << why;
        board_mask[c.square] = saved;
        if (c.made) unmake_move();
        EXPECT_TRUE(position_is_ok(why, sizeof why)) << why;
    }
}

TEST(SelfCheck, ThePlacementCheckSeesAWrongKey) {
    start_engine();
    setup_position("startpos");
    char why[96] = "";
    EXPECT_TRUE(placement_is_ok(why, sizeof why)) << why;
    hash_key ^= 0x10;
    EXPECT_FALSE(placement_is_ok(why, sizeof why));
    EXPECT_STREQ(why, "hash_key differs (side 0, 0)");
    hash_key ^= 0x10;
}

#ifndef NDEBUG
TEST(SelfCheckDeathTest, ADebugBuildChecksTheWholePositionWithinAnIntervalOfMakes) {
    // An attack set gone wrong, which no move's squares show: one of the next
    // FULL_CHECK_INTERVAL makes and unmakes checks the whole position and ends the program.
    EXPECT_EXIT(
        {
            start_engine();
            setup_position("startpos");
            white_side.attacks[44] ^= 0x02;
            for (unsigned long i = 0; i < FULL_CHECK_INTERVAL; i++) {
                make_listed("g1f3");
                unmake_move();
            }
        },
        ::testing::ExitedWithCode(1),
        "whole position\\): attacks differs \\(side 0, 44\\)\n"
        "\\*\\*\\* ERROR in position/make_move\\.cpp:[0-9]+: move_is_ok_sampled\\(rec, (true|false)\\) "
        "\\*\\*\\*");
}
#endif

} // namespace
