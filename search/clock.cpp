// Game clocks, the switch after a move and the per-move time budget.
#include "search/clock.h"

#include <ctime>

#include "common/codes.h"
#include "common/log.h"
#include "common/ports.h"
#include "eval/stage.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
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
constexpr long COMPLEXITY_BASE = 10;
constexpr long COMPLEXITY_MIN = 8;
constexpr long COMPLEXITY_MAX = 20;
constexpr long BOOK_DIVISOR = 10;
constexpr int TOP_UP_PERIOD = 20; // plies between top-ups after the first control
constexpr int TOP_UP_MOVES = 10;  // each top-up gives the share of this many moves
// The clock is read often enough that one look period stays within a hundredth of the time
// a search may run: the period starts from about a microsecond a call and halves whenever
// a look finds the calls slower than that (a slow machine, a sanitizer build).
constexpr unsigned long MIN_LOOK_PERIOD = 256;
constexpr long LOOK_SHARE = 100;
constexpr long CALLS_PER_MS = 1000;

long side_clock_ms[3] = {0, 0, 0};
int running_clock = 0;
long clock_start_ms = 0;
int level_seconds = DEFAULT_LEVEL_SECONDS;
int level_moves = SUDDEN_DEATH;
long level_increment_ms = 0;
long move_time_ms = 0;
int moves_to_go = 0;
int last_switch_ply = 0;
unsigned long tick_counter = 0;
unsigned long clock_look_period = LOOK_PERIOD;
long time_limit = NO_BUDGET;
long time_stop_ms = NO_BUDGET;

static long look_interval_ms = NO_BUDGET; // the longest a look period should last
static long last_look_ms = 0;             // elapsed ms at the last look

long monotonic_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long)t.tv_sec * 1000 + (long)(t.tv_nsec / 1000000);
}

// Returns the ms the running clock has run, never negative.
static long elapsed_ms() {
    if (running_clock == 0) return 0;
    long elapsed = monotonic_ms() - clock_start_ms;
    return elapsed < 0 ? 0 : elapsed;
}

// Tells whether a number is a side_number (1 white, 2 black).
static bool is_side(int side) { return side == 1 || side == 2; }

// Stops the running clock, charging it what it used but never more than it had.
static void stop_clock() {
    if (running_clock == 0) return;
    long elapsed = elapsed_ms();
    if (is_side(running_clock)) {
        long &left = side_clock_ms[running_clock];
        left -= elapsed > left ? left : elapsed;
    }
    running_clock = 0;
}

// Ends a turn: charges the mover, adds its increment, tops up or refills the clocks, starts the next side.
static void switch_clocks() {
    int moved = running_clock;
    bool after_move = game_ply == last_switch_ply + 1;
    stop_clock();
    int next = side_to_move->side_number;
    if (!protocol_mode && after_move && is_side(moved) && moved != next)
        side_clock_ms[moved] += level_increment_ms;
    if (level_moves == 1) {
        // A fixed time for every move, not for a turn that ended on the same position (a save,
        // a load: the clocks a file set stay).
        if (game_ply != last_switch_ply) side_clock_ms[next] = level_seconds * 1000L;
    } else if (!protocol_mode && level_moves >= 2 && level_moves < SUDDEN_DEATH) {
        if (game_ply > 2 * level_moves && game_ply % TOP_UP_PERIOD == 1 && game_ply == last_switch_ply + 1) {
            long share = level_seconds * 1000L * TOP_UP_MOVES / level_moves;
            side_clock_ms[1] += share;
            side_clock_ms[2] += share;
        }
    }
    clock_start_ms = monotonic_ms();
    running_clock = next;
    last_switch_ply = game_ply;
}

void set_clock_ms(int side, long ms) {
    if (!is_side(side)) return;
    side_clock_ms[side] = ms < 0 ? 0 : ms;
    if (side == running_clock) clock_start_ms = monotonic_ms();
}

long clock_left_ms(int side) {
    if (side == 0) return elapsed_ms();
    if (!is_side(side)) return 0;
    if (side != running_clock) return side_clock_ms[side];
    long left = side_clock_ms[side] - elapsed_ms();
    return left > 0 ? left : 0;
}

unsigned clock_command(unsigned code, int side) {
    switch (code) {
    case CLOCK_START:
        clock_start_ms = monotonic_ms();
        running_clock = is_side(side) ? side : 0;
        break;
    case CLOCK_STOP:
        stop_clock();
        break;
    case CLOCK_QUERY:
    case CLOCK_ELAPSED:
    case CLOCK_PEEK:
        break;
    case CLOCK_SWITCH:
        switch_clocks();
        break;
    case CLOCK_RESET:
        level_seconds = DEFAULT_LEVEL_SECONDS;
        level_moves = SUDDEN_DEATH;
        level_increment_ms = 0;
        move_time_ms = 0;
        moves_to_go = 0;
        break;
    default:
        set_clock_ms(side, (long)code * 1000);
        break;
    }
    // Whole seconds, as people see them: a clock's time rounded, the elapsed time as the seconds begun.
    long ms = clock_left_ms(side);
    return (unsigned)(side == 0 ? ms / 1000 : (ms + 500) / 1000);
}

void position_rebuilt() {
    easy_depth = 0;
    clock_command(CLOCK_STOP, 0);
}

long reserve_ms(long control_ms) {
    if (control_ms >= LONG_CONTROL_MS) return FULL_RESERVE_MS;
    long reserve = control_ms / RESERVE_SHARE;
    return reserve < MIN_RESERVE_MS ? MIN_RESERVE_MS : reserve;
}

// Returns the ms of a clock holding left that a search may use before it reaches the reserve.
static long above_reserve(long left) {
    long above = left - reserve_ms(level_seconds * 1000L);
    long inside = left / INSIDE_RESERVE_SHARE;
    return above < inside ? inside : above;
}

// Returns the elapsed ms at which the running search must stop, whatever its budget.
static long clock_stop(long left_at_start) {
    if (move_time_ms > 0) {
        long stop = move_time_ms - reserve_ms(move_time_ms);
        return stop < move_time_ms / 2 ? move_time_ms / 2 : stop;
    }
    return above_reserve(left_at_start);
}

int time_is_up(long limit) {
    if (running_clock == 0) return 0;
    if (tick_counter++ % clock_look_period != 0) return 0;
    long elapsed = elapsed_ms();
    if (elapsed - last_look_ms > look_interval_ms && clock_look_period > MIN_LOOK_PERIOD)
        clock_look_period /= 2;
    last_look_ms = elapsed;
    // The clock's value is the one it had when this move began.
    long left = is_side(running_clock) ? side_clock_ms[running_clock] : 0;
    return elapsed >= clock_stop(left) || elapsed >= LIMIT_OVERSHOOT * limit;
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

void time_budget(int stage_changed) {
    long remaining = clock_left_ms(side_to_move->side_number);
    long elapsed = clock_left_ms(0);
    // A fixed time per move: the stop point alone ends the search.
    if (move_time_ms > 0 || level_moves <= 1) {
        time_limit = NO_BUDGET;
        set_stop(move_time_ms > 0 ? clock_stop(0) : elapsed + above_reserve(remaining));
        return;
    }
    // Moves left in this control: as the GUI counts them, or from the game ply.
    long moves_left;
    if (moves_to_go > 0) {
        moves_left = moves_to_go < CONTROL_MIN_MOVES ? CONTROL_MIN_MOVES : moves_to_go;
    } else if (level_moves >= SUDDEN_DEATH) {
        moves_left = SUDDEN_DEATH_MOVES - (game_ply - 1) / 2;
        if (moves_left < SUDDEN_DEATH_MIN_MOVES) moves_left = SUDDEN_DEATH_MIN_MOVES;
    } else {
        moves_left = level_moves - (game_ply - 1) / 2;
        while (moves_left <= 0)
            moves_left += level_moves;
        if (moves_left < CONTROL_MIN_MOVES) moves_left = CONTROL_MIN_MOVES;
    }
    // The time above the reserve, less an eighth.
    long above = above_reserve(remaining);
    long usable = above - above / RESERVE_DIVISOR;
    // Complexity against the game's running activity.
    long c = COMPLEXITY_BASE;
    if (activity_average != 0) {
        long a = ply_count[ply] + white_side.mobility + black_side.mobility;
        c = (stage_changed ? 2 : 1) * COMPLEXITY_BASE * a / (long)activity_average;
        log_print("COMPLEXITY(%d%d%d): %ld (%ld / %ld)", stage_open, stage_middle, stage_end,
                  stage_changed ? c / 2 : c, a, (long)activity_average);
    }
    // A resumed tree full of captures earns more time.
    if (stat_srch != 0) c = c * (stat_srch + stat_captures) / stat_srch;
    // Clamp, share out with most of the increment, cap at half the time above the reserve.
    if (c < COMPLEXITY_MIN) c = COMPLEXITY_MIN;
    if (c > COMPLEXITY_MAX) c = COMPLEXITY_MAX;
    long share = usable / moves_left + level_increment_ms * INCREMENT_SHARE / INCREMENT_PARTS;
    long limit = c * share / COMPLEXITY_BASE;
    if (limit > above / 2) limit = above / 2;
    // A book choice needs little; never below a millisecond.
    if (ply_flags[ply] & PF_BOOK) limit /= BOOK_DIVISOR;
    if (limit < 1) limit = 1;
    time_limit = limit;
    long stop = elapsed + above;
    set_stop(stop < LIMIT_OVERSHOOT * limit ? stop : LIMIT_OVERSHOOT * limit);
}
