// Game clocks, the switch after a move and the per-move time budget.
#include "search/clock.h"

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
constexpr long SAFETY_SECONDS = 5; // never think into the last five seconds
constexpr int LIMIT_OVERSHOOT = 3; // a node aborts after three budgets
constexpr int SUDDEN_DEATH_MOVES = 50;
constexpr int SUDDEN_DEATH_MIN_MOVES = 20;
constexpr int CONTROL_MIN_MOVES = 5;
constexpr int RESERVE_DIVISOR = 8; // one eighth of the clock stays in reserve
constexpr long COMPLEXITY_BASE = 10;
constexpr long COMPLEXITY_MIN = 8;
constexpr long COMPLEXITY_MAX = 20;
constexpr unsigned BOOK_DIVISOR = 10;
constexpr int TOP_UP_PERIOD = 20; // plies between top-ups after the first control
constexpr int TOP_UP_MOVES = 10;  // each top-up gives the share of this many moves

unsigned clock_seconds[3] = {0, 0, 0};
int running_clock = 0;
time_t clock_start = 0;
int level_seconds = DEFAULT_LEVEL_SECONDS;
int level_moves = SUDDEN_DEATH;
int last_switch_ply = 0;
unsigned long tick_counter = 0;
unsigned time_limit = NO_BUDGET;

// Returns the seconds the running clock has run, never negative.
static long elapsed_seconds() {
    if (running_clock == 0) return 0;
    long elapsed = (long)(time(nullptr) - clock_start);
    return elapsed < 0 ? 0 : elapsed;
}

// Tells whether a number is a side_number (1 white, 2 black).
static bool is_side(int side) { return side == 1 || side == 2; }

// Stops the running clock, charging it what it used but never more than it had.
static void stop_clock() {
    if (running_clock == 0) return;
    long elapsed = elapsed_seconds();
    if (is_side(running_clock)) {
        unsigned &left = clock_seconds[running_clock];
        left -= elapsed > (long)left ? left : (unsigned)elapsed;
    }
    running_clock = 0;
}

// Ends a turn: charges the mover, tops up or refills the clocks, starts the next side.
static void switch_clocks() {
    stop_clock();
    int next = side_to_move->side_number;
    if (level_moves == 1) {
        clock_seconds[next] = (unsigned)level_seconds;
    } else if (!protocol_mode && level_moves >= 2 && level_moves < SUDDEN_DEATH) {
        if (game_ply > 2 * level_moves && game_ply % TOP_UP_PERIOD == 1 && game_ply == last_switch_ply + 1) {
            unsigned share = (unsigned)(level_seconds * TOP_UP_MOVES / level_moves);
            clock_seconds[1] += share;
            clock_seconds[2] += share;
        }
    }
    clock_start = time(nullptr);
    running_clock = next;
    last_switch_ply = game_ply;
}

unsigned clock_command(unsigned code, int side) {
    switch (code) {
    case CLOCK_START:
        clock_start = time(nullptr);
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
        break;
    default:
        if (is_side(side)) clock_seconds[side] = code;
        break;
    }
    if (side == 0) return (unsigned)elapsed_seconds();
    if (!is_side(side)) return 0;
    if (side != running_clock) return clock_seconds[side];
    long left = (long)clock_seconds[side] - elapsed_seconds();
    return left > 0 ? (unsigned)left : 0;
}

void position_rebuilt() {
    easy_depth = 0;
    clock_command(CLOCK_STOP, 0);
}

int time_is_up(int limit) {
    if (running_clock == 0) return 0;
    if (tick_counter++ % LOOK_PERIOD != 0) return 0;
    long elapsed = elapsed_seconds();
    long left = is_side(running_clock) ? (long)clock_seconds[running_clock] : 0;
    // The five-second reserve guards the clock; the overshoot brake is measured
    // against the budget alone, or a budget of one or two seconds would stop
    // every search at its first look.
    return elapsed + SAFETY_SECONDS >= left || elapsed >= (long)LIMIT_OVERSHOOT * limit;
}

void time_budget(int stage_changed) {
    // A fixed time per move: the clock test alone ends the search.
    if (level_moves <= 1) {
        time_limit = NO_BUDGET;
        return;
    }
    // Moves left in this control.
    long moves_left;
    if (level_moves >= SUDDEN_DEATH) {
        moves_left = SUDDEN_DEATH_MOVES - (game_ply - 1) / 2;
        if (moves_left < SUDDEN_DEATH_MIN_MOVES) moves_left = SUDDEN_DEATH_MIN_MOVES;
    } else {
        moves_left = level_moves - (game_ply - 1) / 2;
        while (moves_left <= 0)
            moves_left += level_moves;
        if (moves_left < CONTROL_MIN_MOVES) moves_left = CONTROL_MIN_MOVES;
    }
    // The clock less its reserve.
    long remaining = clock_command(CLOCK_QUERY, side_to_move->side_number);
    long usable = remaining - remaining / RESERVE_DIVISOR;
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
    // Clamp, share out, cap at half the clock.
    if (c < COMPLEXITY_MIN) c = COMPLEXITY_MIN;
    if (c > COMPLEXITY_MAX) c = COMPLEXITY_MAX;
    long limit = (c * usable / moves_left) / COMPLEXITY_BASE;
    if (limit > remaining / 2) limit = remaining / 2;
    // A book choice needs little; never below a second.
    if (ply_flags[ply] & PF_BOOK) limit /= BOOK_DIVISOR;
    if (limit < 1) limit = 1;
    time_limit = (unsigned)limit;
}
