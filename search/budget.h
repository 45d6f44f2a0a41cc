// The limits of one search and the time budget they give.
//
// A front end says what the coming search may use in one plain record: the clocks and the
// control in milliseconds, a fixed time per move, the moves to go, a depth and a node
// count, and whether the search waits to be told its end.  The console fills it from the
// game clocks (TL, ML, WT, BT), the xboard protocol from level, time, otim, st and sd, UCI
// from its "go"; each hands it over with set_search_limits before think.  The budget reads
// nothing else: compute_budget turns the record, the time already used, the game ply, the
// position's complexity and the book into the budget and the stop point, so that tables of
// rows test it without a clock.
#pragma once

#include "search/clock.h"

// ---- Constants ------------------------------------------------------------
constexpr long NO_BUDGET = 35999L * 1000L; // time_limit of a move without budget, in ms
constexpr long COMPLEXITY_BASE = 10;       // the complexity factor of an ordinary position, in tenths

// ---- Records --------------------------------------------------------------
struct SearchLimits {
    long own_clock_ms;   // the side to move's clock as its turn began
    long other_clock_ms; // the other side's clock
    long increment_ms;   // added after each own move
    long move_time_ms;   // a fixed time per move (0: none; NO_BUDGET: no time limit at all)
    int moves_to_go;     // moves until the next control, as a GUI counts them (0: not given)
    int control_moves;   // moves per control: 1 a fixed time per move, SUDDEN_DEATH all moves
    long control_ms;     // the control's time, of which the reserve is a share
    int depth;           // the deepest iteration
    long nodes;          // moves made after which the search stops (0: no limit)
    int whole_depth;     // iterations this deep are never cut short by the node limit (0: none)
    bool infinite;       // the search goes on until it is stopped (and searches as a ponder search)
    bool ponder;         // the search ponders until a ponder hit or a stop
};

// The budget of one search: what it should use, and the elapsed ms at which it stops at any node.
struct TimeBudget {
    long limit_ms;
    long stop_ms;
};

// ---- Globals --------------------------------------------------------------
extern SearchLimits search_limits;      // the limits of the coming or running search
extern long time_limit;                 // the budget of the coming or running search, in ms
extern long time_stop_ms;               // elapsed ms at which the running search stops at any node
extern unsigned long tick_counter;      // calls of time_is_up
extern unsigned long clock_look_period; // time_is_up reads the clock once per this many calls

// ---- Operations -----------------------------------------------------------
// Takes the limits of the coming search (the depth kept within the deepest iteration).
void set_search_limits(const SearchLimits &limits);
// Returns the limits the game clocks give the side to move: its clock and the other, the
// control of TL/ML (or "level") with its increment, no fixed time, every depth, no node limit.
SearchLimits game_clock_limits();
// Returns the reserve of a control of the given ms: what a search never thinks into.
long reserve_ms(long control_ms);
// Returns the budget of a search under the limits, elapsed ms into the turn, at the game ply,
// with the complexity factor in tenths (8..20) and a book list (book) or not.
TimeBudget compute_budget(const SearchLimits &limits, long elapsed_ms, int at_game_ply, long complexity,
                          bool book);
// Sets time_limit, time_stop_ms and clock_look_period for the coming search from search_limits.
void time_budget(int stage_changed);
// Tells (1) when the running side must stop thinking; reads the clock once per clock_look_period calls.
int time_is_up(long limit);
