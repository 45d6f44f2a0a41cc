// The clocks, the switch after a move and the time budget.
#include <gtest/gtest.h>

#include <ctime>

#include "frontend/commands.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/clock.h"
#include "search/search_state.h"
#include "tests/test_support.h"

namespace {

// Puts the clocks into a known state: no clock running, both sides with seconds.
void reset_clocks(int seconds, int moves) {
    running_clock = 0;
    level_seconds = seconds;
    level_moves = moves;
    clock_seconds[1] = clock_seconds[2] = (unsigned)seconds;
    last_switch_ply = 0;
}

// Plays the switches of plies 2..last without any time passing; returns the plies that got time.
std::vector<int> top_up_plies(int last) {
    std::vector<int> plies;
    for (int p = 2; p <= last; p++) {
        game_ply = p;
        set_sides();
        unsigned before = clock_seconds[1];
        running_clock = 0; // no time is charged between the switches
        clock_command(CLOCK_SWITCH, 0);
        if (clock_seconds[1] != before) {
            EXPECT_EQ(clock_seconds[1], before + 75);
            plies.push_back(p);
        }
    }
    running_clock = 0;
    return plies;
}

} // namespace

TEST(FrontendClock, FortyMovesInFiveMinutesTopsUpEveryTenMovesOnTheConsoleOnly) {
    ASSERT_TRUE(setup_position("startpos"));
    reset_clocks(300, 40);
    EXPECT_EQ(top_up_plies(125), (std::vector<int>{81, 101, 121}));
    reset_clocks(300, 40);
    protocol_mode = true;
    EXPECT_TRUE(top_up_plies(125).empty());
    protocol_mode = false;
    game_ply = 1;
    set_sides();
}

TEST(FrontendClock, FixedTimePerMoveRefillsTheSideToMove) {
    ASSERT_TRUE(setup_position("startpos"));
    reset_clocks(10, 1);
    clock_seconds[2] = 3;
    game_ply = 2;
    set_sides();
    clock_command(CLOCK_SWITCH, 0);
    EXPECT_EQ(clock_seconds[2], 10u);
    EXPECT_EQ(running_clock, 2);
    EXPECT_EQ(last_switch_ply, 2);
    running_clock = 0;
    game_ply = 1;
    set_sides();
}

TEST(FrontendClock, SuddenDeathBudgetAtTheStart) {
    ASSERT_TRUE(setup_position("startpos"));
    reset_clocks(300, SUDDEN_DEATH);
    unsigned saved_activity = activity_average;
    long saved_srch = stat_srch;
    activity_average = 0;
    stat_srch = 0;
    // usable 300 - 37 = 263, moves_left 50, c = 10: (10 * 263 / 50) / 10 = 5.
    time_budget(0);
    EXPECT_EQ(time_limit, 5u);
    // Half the moves gone: moves_left 50 - 30 = 20.
    game_ply = 61;
    set_sides();
    time_budget(0);
    EXPECT_EQ(time_limit, 13u);
    // A book list takes a tenth, never less than a second.
    game_ply = 1;
    set_sides();
    ply_flags[ply] |= PF_BOOK;
    time_budget(0);
    EXPECT_EQ(time_limit, 1u);
    ply_flags[ply] &= ~PF_BOOK;
    // A fixed time per move has no budget.
    level_moves = 1;
    time_budget(0);
    EXPECT_EQ(time_limit, NO_BUDGET);
    level_moves = SUDDEN_DEATH;
    activity_average = saved_activity;
    stat_srch = saved_srch;
}

TEST(FrontendClock, AClockNeverGoesBelowZero) {
    reset_clocks(300, SUDDEN_DEATH);
    clock_seconds[1] = 10;
    running_clock = 1;
    clock_start = time(nullptr) - 100;
    EXPECT_EQ(clock_command(CLOCK_QUERY, 1), 0u);
    EXPECT_GE(clock_command(CLOCK_ELAPSED, 0), 100u);
    EXPECT_EQ(clock_command(CLOCK_QUERY, 2), 300u); // the stopped clock keeps its seconds
    clock_command(CLOCK_STOP, 0);
    EXPECT_EQ(clock_seconds[1], 0u);
    EXPECT_EQ(running_clock, 0);
    EXPECT_EQ(clock_command(CLOCK_ELAPSED, 0), 0u);
}

TEST(FrontendClock, StartStopSetResetAndQueries) {
    reset_clocks(300, 40);
    EXPECT_EQ(clock_command(120, 2), 120u);
    EXPECT_EQ(clock_seconds[2], 120u);
    clock_command(CLOCK_START, 1);
    EXPECT_EQ(running_clock, 1);
    clock_start = time(nullptr) - 20;
    unsigned left = clock_command(CLOCK_PEEK, 1);
    EXPECT_TRUE(left == 280u || left == 279u);
    clock_command(CLOCK_STOP, 0);
    EXPECT_TRUE(clock_seconds[1] == 280u || clock_seconds[1] == 279u);
    EXPECT_EQ(clock_command(CLOCK_QUERY, 3), 0u);
    clock_command(CLOCK_RESET, 0);
    EXPECT_EQ(level_seconds, 300);
    EXPECT_EQ(level_moves, SUDDEN_DEATH);
}

TEST(FrontendClock, TimeIsUpLooksOnlyEvery32768thCall) {
    reset_clocks(100, SUDDEN_DEATH);
    EXPECT_EQ(time_is_up(1), 0); // no clock runs
    running_clock = 1;
    clock_start = time(nullptr) - 96; // 96 + 5 >= 100: under five seconds left
    tick_counter = 1;
    EXPECT_EQ(time_is_up(1000), 0);
    tick_counter = LOOK_PERIOD;
    EXPECT_EQ(time_is_up(1000), 1);
    EXPECT_EQ(tick_counter, 32769u);
    clock_seconds[1] = 1000;
    // The overshoot brake: three budgets of thinking, without the clock's reserve.
    const struct {
        int elapsed, limit, up;
    } brakes[] = {{10, 3, 1}, {10, 4, 0}, {9, 3, 1}, {0, 1, 0}, {1, 1, 0}, {3, 1, 1}, {4, 2, 0}, {6, 2, 1}};
    for (const auto &b : brakes) {
        // The "not up" rows stay two seconds clear of the brake, so a clock tick cannot flip them.
        clock_start = time(nullptr) - b.elapsed;
        tick_counter = 0;
        EXPECT_EQ(time_is_up(b.limit), b.up) << b.elapsed << " s against a budget of " << b.limit;
    }
    running_clock = 0;
}
