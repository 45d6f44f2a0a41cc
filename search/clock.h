// Game clocks and the time budget.
//
// One clock per side in whole seconds of the wall clock, indexed by the side's
// side_number; only one runs at a time.  Every clock operation and the clock
// settings go through clock_command; the codes below are the operations, any
// other value sets a clock.
#pragma once

#include <ctime>

// ---- clock_command codes --------------------------------------------------
constexpr unsigned CLOCK_START = 0xFFF1;
constexpr unsigned CLOCK_STOP = 0xFFF2;
constexpr unsigned CLOCK_QUERY = 0xFFF3;
constexpr unsigned CLOCK_ELAPSED = 0xFFF4; // a query too; used with side 0 for the elapsed seconds
constexpr unsigned CLOCK_SWITCH = 0xFFF5;
constexpr unsigned CLOCK_PEEK = 0xFFF6; // a query too
constexpr unsigned CLOCK_RESET = 0xFFFA;
constexpr unsigned CLOCK_LOWEST_CODE = 0xFFF0; // values from here up are operations, not seconds

constexpr int DEFAULT_LEVEL_SECONDS = 300;
constexpr int SUDDEN_DEATH = 101;     // level_moves meaning all remaining moves
constexpr unsigned NO_BUDGET = 35999; // time_limit of a move without budget

// ---- Globals --------------------------------------------------------------
extern unsigned clock_seconds[3]; // [side_number]; entry 0 belongs to no side
extern int running_clock;         // side_number of the running clock, 0 when none runs
extern time_t clock_start;        // wall-clock time at which the running clock started
extern int level_seconds;
extern int level_moves;
extern int last_switch_ply;
extern unsigned long tick_counter;
extern unsigned time_limit; // seconds for the coming or running search

// ---- Operations -----------------------------------------------------------
// Runs a clock operation (or sets a clock to code seconds); returns the query for side.
unsigned clock_command(unsigned code, int side);
// Tells (1) when the running side must stop thinking; reads the wall clock rarely.
int time_is_up(int limit);
// Sets time_limit for the coming search.
void time_budget(int stage_changed);
