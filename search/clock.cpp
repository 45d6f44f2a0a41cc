// Game clocks and the switch after a move.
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

// The console's top-ups after the first control.
constexpr int TOP_UP_PERIOD = 20; // plies between top-ups after the first control
constexpr int TOP_UP_MOVES = 10;  // each top-up gives the share of this many moves

long side_clock_ms[3] = {0, 0, 0};
int running_clock = 0;
long clock_start_ms = 0;
int level_seconds = DEFAULT_LEVEL_SECONDS;
int level_moves = SUDDEN_DEATH;
long level_increment_ms = 0;
int last_switch_ply = 0;

// The clocks set since the last switch (WT/BT, the GUI's "time"): a refill must not undo them.
static bool set_since_switch[3] = {false, false, false};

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
        // a load), nor over a clock set since the last turn (WT, BT, a file's or the GUI's).
        if (game_ply != last_switch_ply && !set_since_switch[next])
            side_clock_ms[next] = level_seconds * 1000L;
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
    set_since_switch[1] = set_since_switch[2] = false;
}

void set_clock_ms(int side, long ms) {
    if (!is_side(side)) return;
    side_clock_ms[side] = ms < 0 ? 0 : ms;
    set_since_switch[side] = true;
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
