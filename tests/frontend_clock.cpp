// The clocks, the switch after a move and the time budget.
#include <gtest/gtest.h>

#include "frontend/commands.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/budget.h"
#include "search/clock.h"
#include "search/search_state.h"
#include "tests/test_support.h"

namespace {

// Puts the clocks into a known state: no clock running, both sides with seconds.
void reset_clocks(int seconds, int moves) {
    running_clock = 0;
    level_seconds = seconds;
    level_moves = moves;
    side_clock_ms[1] = side_clock_ms[2] = seconds * 1000L;
    level_increment_ms = 0;
    last_switch_ply = 0;
}

// Returns search limits of a control: the own clock in ms, seconds and moves of the control,
// the increment, a fixed time and the moves to go.
SearchLimits limits_of(long clock, int seconds, int moves, long increment = 0, long move_time = 0,
                       int to_go = 0) {
    SearchLimits l = {};
    l.own_clock_ms = clock;
    l.other_clock_ms = clock;
    l.increment_ms = increment;
    l.move_time_ms = move_time;
    l.moves_to_go = to_go;
    l.control_moves = moves;
    l.control_ms = seconds * 1000L;
    l.depth = DEEPEST_ITERATION;
    return l;
}

// Plays the switches of plies 2..last without any time passing; returns the plies that got time.
std::vector<int> top_up_plies(int last) {
    std::vector<int> plies;
    for (int p = 2; p <= last; p++) {
        game_ply = p;
        set_sides();
        long before = side_clock_ms[1];
        running_clock = 0; // no time is charged between the switches
        clock_command(CLOCK_SWITCH, 0);
        if (side_clock_ms[1] != before) {
            EXPECT_EQ(side_clock_ms[1], before + 75000);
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
    side_clock_ms[2] = 3000;
    game_ply = 2;
    set_sides();
    clock_command(CLOCK_SWITCH, 0);
    EXPECT_EQ(side_clock_ms[2], 10000);
    EXPECT_EQ(running_clock, 2);
    EXPECT_EQ(last_switch_ply, 2);
    running_clock = 0;
    game_ply = 1;
    set_sides();
}

TEST(FrontendClock, TheReserveScalesWithTheControl) {
    const struct {
        long control, reserve;
    } rows[] = {{300000, 5000}, {100000, 5000}, {99000, 4950}, {60000, 3000},
                {20000, 1000},  {10000, 500},   {1000, 50},    {500, 50}};
    for (const auto &r : rows)
        EXPECT_EQ(reserve_ms(r.control), r.reserve) << r.control << " ms";
}

TEST(FrontendClock, BudgetTable) {
    // Limits in, budget and stop point out: clock, control and increment in ms, the game ply,
    // the time already used, the complexity in tenths and a book list.
    const struct {
        const char *what;
        SearchLimits limits;
        int game_ply;
        long elapsed, complexity;
        bool book;
        long budget, stop;
    } rows[] = {
        // 295 s above the reserve, an eighth kept back, 50 moves: 5.16 s, the 5 seconds of old.
        {"sudden death, 300 s, at the start", limits_of(300000, 300, SUDDEN_DEATH), 1, 0, 10, false, 5162,
         15486},
        {"sudden death, 300 s, move 31", limits_of(300000, 300, SUDDEN_DEATH), 61, 0, 10, false, 12906,
         38718},
        {"a book list takes a tenth", limits_of(300000, 300, SUDDEN_DEATH), 1, 0, 10, true, 516, 1548},
        {"40 moves in 300 s, at the start", limits_of(300000, 300, 40), 1, 0, 10, false, 6453, 19359},
        // A fixed time per move has no budget; the search stops half a second before the 10 s.
        {"TL 10 / ML 1", limits_of(10000, 10, 1), 7, 0, 10, false, NO_BUDGET, 9500},
        {"40 moves in 20 s, at the start", limits_of(20000, 20, 40), 1, 0, 10, false, 415, 1245},
        // Formerly every search ended at its first clock look here.
        {"40 moves in 20 s, 4 s left at move 36", limits_of(4000, 20, 40), 71, 0, 10, false, 525, 1575},
        {"40 moves in 20 s, inside the reserve", limits_of(800, 20, 40), 71, 0, 10, false, 35, 105},
        {"30 s + 1 s, at the start", limits_of(30000, 30, SUDDEN_DEATH, 1000), 1, 0, 10, false, 1248, 3744},
        {"30 s + 1 s, 2 s left: capped at half of 0.5 s", limits_of(2000, 30, SUDDEN_DEATH, 1000), 81, 0, 10,
         false, 250, 500},
        {"st 5", limits_of(300000, 300, 40, 0, 5000), 1, 0, 10, false, NO_BUDGET, 4750},
        {"st 0.5", limits_of(300000, 300, 40, 0, 500), 1, 0, 10, false, NO_BUDGET, 450},
        // A GUI's moves to go, at least five; the complexity scales the share.
        {"10 moves to go on 60 s", limits_of(60000, 60, SUDDEN_DEATH, 0, 0, 10), 1, 0, 10, false, 4987,
         14961},
        {"2 moves to go count as 5", limits_of(60000, 60, SUDDEN_DEATH, 0, 0, 2), 1, 0, 10, false, 9975,
         29925},
        {"a busy position: twice the share", limits_of(300000, 300, SUDDEN_DEATH), 1, 0, 20, false, 10324,
         30972},
        {"a quiet one: eight tenths", limits_of(300000, 300, SUDDEN_DEATH), 1, 0, 8, false, 4129, 12387},
        // A ponder hit resumes 10 s into the turn: the time used is off the clock, the stop is
        // counted from the turn's start.
        {"resumed after 10 s", limits_of(300000, 300, SUDDEN_DEATH), 1, 10000, 10, false, 4987, 14961},
        {"one move a control, 3 s used of 10", limits_of(10000, 10, 1), 7, 3000, 10, false, NO_BUDGET, 9500},
        // UCI without the engine's clock: no time limit at all.
        {"no clock", limits_of(0, 300, SUDDEN_DEATH, 0, NO_BUDGET), 1, 0, 10, false, NO_BUDGET,
         NO_BUDGET - 5000},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        TimeBudget b = compute_budget(r.limits, r.elapsed, r.game_ply, r.complexity, r.book);
        EXPECT_EQ(b.limit_ms, r.budget);
        EXPECT_EQ(b.stop_ms, r.stop);
    }
}

TEST(FrontendClock, TheBudgetOfASearchComesFromItsLimits) {
    ASSERT_TRUE(setup_position("startpos"));
    unsigned saved_activity = activity_average;
    long saved_srch = stat_srch;
    SearchLimits saved_limits = search_limits;
    activity_average = 0; // the complexity factor stays 10
    stat_srch = 0;
    running_clock = 0;
    for (long stop : {15486L, 500L, 105L}) {
        SearchLimits l = stop == 15486 ? limits_of(300000, 300, SUDDEN_DEATH)
                         : stop == 500 ? limits_of(2000, 30, SUDDEN_DEATH, 1000)
                                       : limits_of(800, 20, 40);
        game_ply = stop == 15486 ? 1 : stop == 500 ? 81 : 71;
        set_sides();
        set_search_limits(l);
        time_budget(0);
        EXPECT_EQ(time_stop_ms, stop);
        // The clock is looked at about a hundred times before the stop.
        EXPECT_LE((long)clock_look_period, stop * 10 < 256 ? 256 : stop * 10);
    }
    // The game clocks give the console's limits: the side to move's clock and the control.
    reset_clocks(20, 40);
    side_clock_ms[1] = 4000;
    side_clock_ms[2] = 7000;
    level_increment_ms = 500;
    game_ply = 1;
    set_sides();
    SearchLimits g = game_clock_limits();
    EXPECT_EQ(g.own_clock_ms, 4000);
    EXPECT_EQ(g.other_clock_ms, 7000);
    EXPECT_EQ(g.increment_ms, 500);
    EXPECT_EQ(g.control_moves, 40);
    EXPECT_EQ(g.control_ms, 20000);
    EXPECT_EQ(g.move_time_ms, 0);
    EXPECT_EQ(g.depth, DEEPEST_ITERATION);
    reset_clocks(300, SUDDEN_DEATH);
    game_ply = 1;
    set_sides();
    set_search_limits(saved_limits);
    activity_average = saved_activity;
    stat_srch = saved_srch;
}

TEST(FrontendClock, TheIncrementIsAddedAfterEachOwnMoveOnTheConsoleOnly) {
    ASSERT_TRUE(setup_position("startpos"));
    for (bool protocol : {false, true}) {
        reset_clocks(30, SUDDEN_DEATH);
        level_increment_ms = 1000;
        protocol_mode = protocol;
        running_clock = 1; // white moved
        clock_start_ms = monotonic_ms();
        last_switch_ply = 1;
        game_ply = 2;
        set_sides();
        clock_command(CLOCK_SWITCH, 0);
        long white = side_clock_ms[1];
        EXPECT_GE(white, protocol ? 29900 : 30900) << protocol;
        EXPECT_LE(white, protocol ? 30000 : 31000) << protocol;
        EXPECT_EQ(side_clock_ms[2], 30000);
        // A turn that ends without a move adds nothing.
        clock_command(CLOCK_SWITCH, 0);
        EXPECT_EQ(side_clock_ms[1], white);
    }
    protocol_mode = false;
    reset_clocks(300, SUDDEN_DEATH);
    running_clock = 0;
    game_ply = 1;
    set_sides();
}

TEST(FrontendClock, AClockNeverGoesBelowZero) {
    reset_clocks(300, SUDDEN_DEATH);
    side_clock_ms[1] = 10000;
    running_clock = 1;
    clock_start_ms = monotonic_ms() - 100000;
    EXPECT_EQ(clock_command(CLOCK_QUERY, 1), 0u);
    EXPECT_EQ(clock_left_ms(1), 0);
    EXPECT_GE(clock_command(CLOCK_ELAPSED, 0), 100u);
    EXPECT_EQ(clock_command(CLOCK_QUERY, 2), 300u); // the stopped clock keeps its seconds
    clock_command(CLOCK_STOP, 0);
    EXPECT_EQ(side_clock_ms[1], 0);
    EXPECT_EQ(running_clock, 0);
    EXPECT_EQ(clock_command(CLOCK_ELAPSED, 0), 0u);
}

TEST(FrontendClock, StartStopSetResetAndQueries) {
    reset_clocks(300, 40);
    EXPECT_EQ(clock_command(120, 2), 120u);
    EXPECT_EQ(side_clock_ms[2], 120000);
    clock_command(CLOCK_START, 1);
    EXPECT_EQ(running_clock, 1);
    clock_start_ms = monotonic_ms() - 20000;
    unsigned left = clock_command(CLOCK_PEEK, 1);
    EXPECT_TRUE(left == 280u || left == 279u);
    // Setting the running clock restarts it from the value set.
    set_clock_ms(1, 4990);
    EXPECT_GE(clock_left_ms(1), 4900);
    EXPECT_LE(clock_left_ms(1), 4990);
    clock_start_ms = monotonic_ms() - 20000;
    side_clock_ms[1] = 300000;
    clock_command(CLOCK_STOP, 0);
    EXPECT_GE(side_clock_ms[1], 279000);
    EXPECT_LE(side_clock_ms[1], 280000);
    EXPECT_EQ(clock_command(CLOCK_QUERY, 3), 0u);
    level_increment_ms = 500;
    clock_command(CLOCK_RESET, 0);
    EXPECT_EQ(level_seconds, 300);
    EXPECT_EQ(level_moves, SUDDEN_DEATH);
    EXPECT_EQ(level_increment_ms, 0);
}

TEST(FrontendClock, TimeIsUpAtTheStopOrAfterThreeBudgets) {
    reset_clocks(100, SUDDEN_DEATH);
    SearchLimits saved_limits = search_limits;
    set_search_limits(limits_of(100000, 100, SUDDEN_DEATH));
    clock_look_period = LOOK_PERIOD;
    EXPECT_EQ(time_is_up(1000), 0); // no clock runs
    running_clock = 1;
    clock_start_ms = monotonic_ms() - 96000; // 100 s with a reserve of 5 s: the stop is at 95 s
    tick_counter = 1;
    EXPECT_EQ(time_is_up(100000), 0);
    tick_counter = LOOK_PERIOD;
    EXPECT_EQ(time_is_up(100000), 1);
    EXPECT_EQ(tick_counter, 32769u);
    // A small stop point is looked at more often.
    clock_look_period = 512;
    tick_counter = 512;
    EXPECT_EQ(time_is_up(100000), 1);
    clock_look_period = LOOK_PERIOD;
    set_search_limits(limits_of(1000000, 100, SUDDEN_DEATH));
    // The overshoot brake: three budgets of thinking, in ms.
    const struct {
        long elapsed, limit;
        int up;
    } brakes[] = {{10000, 3000, 1}, {10000, 4000, 0}, {300, 100, 1},
                  {0, 1, 0},        {150, 100, 0},    {3000, 1000, 1}};
    for (const auto &b : brakes) {
        // The "not up" rows stay well clear of the brake, so a slow clock look cannot flip them.
        clock_start_ms = monotonic_ms() - b.elapsed;
        tick_counter = 0;
        EXPECT_EQ(time_is_up(b.limit), b.up) << b.elapsed << " ms against a budget of " << b.limit;
    }
    running_clock = 0;
    set_search_limits(saved_limits);
}
