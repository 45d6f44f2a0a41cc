// The limits of a search, its time budget and the clock test of the nodes.
#include "search/budget.h"

#include "common/codes.h"
#include "common/log.h"
#include "eval/stage.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/clock.h"
#include "search/search_state.h"

// Tunables of the budget and of the clock test.
constexpr long LONG_CONTROL_MS = 100000; // a control this long keeps the full reserve
constexpr long FULL_RESERVE_MS = 5000;   // never think into the last five seconds of a long control
constexpr long RESERVE_SHARE = 20;       // a shorter control keeps a twentieth of itself
constexpr long MIN_RESERVE_MS = 50;      // the pipe and the GUI need this much at least
constexpr long INSIDE_RESERVE_SHARE = 4; // a clock already inside its reserve shares out a quarter of it
constexpr long LIMIT_OVERSHOOT = 3;      // a node aborts after three budgets
constexpr long INCREMENT_SHARE = 3;      // the budget counts on three quarters of the increment
constexpr long INCREMENT_PARTS = 4;
constexpr int SUDDEN_DEATH_MOVES = 50;
constexpr int SUDDEN_DEATH_MIN_MOVES = 20;
constexpr int CONTROL_MIN_MOVES = 5;
constexpr long RESERVE_DIVISOR = 8; // one eighth of the time above the reserve is kept back too
constexpr long COMPLEXITY_MIN = 8;
constexpr long COMPLEXITY_MAX = 20;
constexpr long BOOK_DIVISOR = 10;
// The clock is read often enough that one look period stays within a hundredth of the time
// a search may run: the period starts from about a microsecond a call and halves whenever
// a look finds the calls slower than that (a slow machine, a sanitizer build).
constexpr unsigned long MIN_LOOK_PERIOD = 256;
constexpr long LOOK_SHARE = 100;
constexpr long CALLS_PER_MS = 1000;

SearchLimits search_limits = {DEFAULT_LEVEL_SECONDS * 1000L,
                              DEFAULT_LEVEL_SECONDS * 1000L,
                              0,
                              0,
                              0,
                              SUDDEN_DEATH,
                              DEFAULT_LEVEL_SECONDS * 1000L,
                              DEEPEST_ITERATION,
                              0,
                              0,
                              false,
                              false};
long time_limit = NO_BUDGET;
long time_stop_ms = NO_BUDGET;
unsigned long tick_counter = 0;
unsigned long clock_look_period = LOOK_PERIOD;

static long look_interval_ms = NO_BUDGET; // the longest a look period should last
static long last_look_ms = 0;             // elapsed ms at the last look

void set_search_limits(const SearchLimits &limits) {
    search_limits = limits;
    if (search_limits.depth < 1) search_limits.depth = 1;
    if (search_limits.depth > DEEPEST_ITERATION) search_limits.depth = DEEPEST_ITERATION;
}

SearchLimits game_clock_limits() {
    SearchLimits limits = {};
    limits.own_clock_ms = side_clock_ms[side_to_move->side_number];
    limits.other_clock_ms = side_clock_ms[opponent->side_number];
    limits.increment_ms = level_increment_ms;
    limits.control_moves = level_moves;
    limits.control_ms = level_seconds * 1000L;
    limits.depth = DEEPEST_ITERATION;
    return limits;
}

long reserve_ms(long control_ms) {
    if (control_ms >= LONG_CONTROL_MS) return FULL_RESERVE_MS;
    long reserve = control_ms / RESERVE_SHARE;
    return reserve < MIN_RESERVE_MS ? MIN_RESERVE_MS : reserve;
}

// Returns the ms of a clock holding left that a search may use before it reaches the reserve
// of a control of control_ms.
static long above_reserve(long left, long control_ms) {
    long above = left - reserve_ms(control_ms);
    long inside = left / INSIDE_RESERVE_SHARE;
    return above < inside ? inside : above;
}

// Returns the elapsed ms at which a search must stop, whatever its budget, on a clock that held
// left as the turn began.
static long clock_stop(const SearchLimits &limits, long left) {
    long fixed = limits.move_time_ms;
    if (fixed > 0) {
        long stop = fixed - reserve_ms(fixed);
        return stop < fixed / 2 ? fixed / 2 : stop;
    }
    return above_reserve(left, limits.control_ms);
}

TimeBudget compute_budget(const SearchLimits &limits, long elapsed_ms, int at_game_ply, long complexity,
                          bool book) {
    long remaining = limits.own_clock_ms - elapsed_ms;
    if (remaining < 0) remaining = 0;
    // A fixed time per move: the stop point alone ends the search.
    if (limits.move_time_ms > 0 || limits.control_moves <= 1)
        return {NO_BUDGET, limits.move_time_ms > 0
                               ? clock_stop(limits, 0)
                               : elapsed_ms + above_reserve(remaining, limits.control_ms)};
    // Moves left in this control: as the GUI counts them, or from the game ply.
    long moves_left;
    if (limits.moves_to_go > 0) {
        moves_left = limits.moves_to_go < CONTROL_MIN_MOVES ? CONTROL_MIN_MOVES : limits.moves_to_go;
    } else if (limits.control_moves >= SUDDEN_DEATH) {
        moves_left = SUDDEN_DEATH_MOVES - (at_game_ply - 1) / 2;
        if (moves_left < SUDDEN_DEATH_MIN_MOVES) moves_left = SUDDEN_DEATH_MIN_MOVES;
    } else {
        moves_left = limits.control_moves - (at_game_ply - 1) / 2;
        while (moves_left <= 0)
            moves_left += limits.control_moves;
        if (moves_left < CONTROL_MIN_MOVES) moves_left = CONTROL_MIN_MOVES;
    }
    // The time above the reserve, less an eighth, shared out with most of the increment and
    // scaled by the complexity; at most half the time above the reserve.
    long above = above_reserve(remaining, limits.control_ms);
    long usable = above - above / RESERVE_DIVISOR;
    long share = usable / moves_left + limits.increment_ms * INCREMENT_SHARE / INCREMENT_PARTS;
    long limit = complexity * share / COMPLEXITY_BASE;
    if (limit > above / 2) limit = above / 2;
    // A book choice needs little; never below a millisecond.
    if (book) limit /= BOOK_DIVISOR;
    if (limit < 1) limit = 1;
    long stop = elapsed_ms + above;
    return {limit, stop < LIMIT_OVERSHOOT * limit ? stop : LIMIT_OVERSHOOT * limit};
}

// Sets the stop point and a look period that meets it within a hundredth of the time.
static void set_stop(long stop) {
    time_stop_ms = stop;
    look_interval_ms = stop / LOOK_SHARE < 1 ? 1 : stop / LOOK_SHARE;
    last_look_ms = clock_left_ms(0);
    unsigned long period = LOOK_PERIOD;
    while (period > MIN_LOOK_PERIOD && (long)period > stop * CALLS_PER_MS / LOOK_SHARE)
        period /= 2;
    clock_look_period = period;
}

// Returns the complexity factor in tenths: the position's activity against the game's running
// average (doubled at a change of stage), more for a resumed tree full of captures, 8..20.
static long complexity_factor(int stage_changed) {
    long c = COMPLEXITY_BASE;
    if (activity_average != 0) {
        long a = ply_count[ply] + white_side.mobility + black_side.mobility;
        c = (stage_changed ? 2 : 1) * COMPLEXITY_BASE * a / (long)activity_average;
        log_print("COMPLEXITY(%d%d%d): %ld (%ld / %ld)", stage_open, stage_middle, stage_end,
                  stage_changed ? c / 2 : c, a, (long)activity_average);
    }
    if (stat_srch != 0) c = c * (stat_srch + stat_captures) / stat_srch;
    if (c < COMPLEXITY_MIN) c = COMPLEXITY_MIN;
    if (c > COMPLEXITY_MAX) c = COMPLEXITY_MAX;
    return c;
}

void time_budget(int stage_changed) {
    const SearchLimits &limits = search_limits;
    // A fixed time has no budget and so no complexity to weigh.
    long c = limits.move_time_ms > 0 || limits.control_moves <= 1 ? COMPLEXITY_BASE
                                                                  : complexity_factor(stage_changed);
    TimeBudget budget =
        compute_budget(limits, clock_left_ms(0), game_ply, c, (ply_flags[ply] & PF_BOOK) != 0);
    time_limit = budget.limit_ms;
    set_stop(budget.stop_ms);
}

int time_is_up(long limit) {
    if (running_clock == 0) return 0;
    if (tick_counter++ % clock_look_period != 0) return 0;
    long elapsed = clock_left_ms(0);
    if (elapsed - last_look_ms > look_interval_ms && clock_look_period > MIN_LOOK_PERIOD)
        clock_look_period /= 2;
    last_look_ms = elapsed;
    // The clock's value is the one it had when this move began.
    return elapsed >= clock_stop(search_limits, search_limits.own_clock_ms) ||
           elapsed >= LIMIT_OVERSHOOT * limit;
}
