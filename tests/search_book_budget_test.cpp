// A book list at the root gets a tenth of the budget a searched list gets.
#include <gtest/gtest.h>

#include "common/codes.h"
#include "position/board.h"
#include "search/budget.h"
#include "search/clock.h"
#include "search/search_state.h"
#include "search/statistics.h"
#include "tests/search_helpers.h"

namespace {

constexpr unsigned CLOCK_SECONDS = 36000;

// Returns the budget run_search sets for white at the start, with the book on or off.
long start_budget(bool book) {
    EXPECT_TRUE(search_position("startpos", 1, book ? GF_BOOK : 0));
    engine_side = WHITE;
    running_clock = 0;
    clock_command(CLOCK_SECONDS, white_side.side_number);
    activity_average = 0;                      // no complexity scaling: both lists get the plain share
    SearchLimits limits = game_clock_limits(); // as the console hands them over
    limits.depth = 1;
    set_search_limits(limits);
    run_root_search();
    EXPECT_EQ((ply_flags[1] & PF_BOOK) != 0, book); // the root list, one ply above the game
    return time_limit;
}

TEST(BookBudget, ABookListGetsATenthOfTheBudget) {
    // A long sudden-death clock, so that the tenth is well above the floor of the budget.
    int saved_moves = level_moves;
    long saved_clock = side_clock_ms[1];
    unsigned saved_activity = activity_average;
    level_moves = SUDDEN_DEATH;
    long searched = start_budget(false);
    long book = start_budget(true);
    level_moves = saved_moves;
    side_clock_ms[1] = saved_clock;
    set_search_limits(game_clock_limits());
    activity_average = saved_activity;
    engine_side = 0;
    game_flags = 0;
    EXPECT_GE(searched, 100000); // ms
    EXPECT_EQ(book, searched / 10);
}

} // namespace
