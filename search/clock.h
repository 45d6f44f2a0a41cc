// Game clocks.
//
// One clock per side in milliseconds of a monotonic clock, indexed by the
// side's side_number; only one runs at a time.  People and files see whole
// seconds: clock_command sets and answers in seconds, and the few callers that
// need the milliseconds (the protocol's hundredths, the search limits) use
// the _ms operations.  The codes below are clock_command's operations, any
// other value sets a clock.  The budget of a search is search/budget.h's.
#pragma once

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
constexpr int SUDDEN_DEATH = 101; // level_moves meaning all remaining moves

// ---- Globals --------------------------------------------------------------
extern long side_clock_ms[3];   // [side_number]; entry 0 belongs to no side
extern int running_clock;       // side_number of the running clock, 0 when none runs
extern long clock_start_ms;     // monotonic time at which the running clock started
extern int level_seconds;       // the control's seconds
extern int level_moves;         // moves per control; 1 a fixed time per move, 101 all moves
extern long level_increment_ms; // added after each own move (the protocol's "level" increment)
extern int last_switch_ply;

// ---- Operations -----------------------------------------------------------
// Returns the monotonic time in milliseconds.
long monotonic_ms();
// Runs a clock operation (or sets a clock to code seconds); returns the query for side in whole seconds.
unsigned clock_command(unsigned code, int side);
// Sets a side's clock to ms; a running clock restarts from now with it.
void set_clock_ms(int side, long ms);
// Returns the ms left on a side's clock (the running one less what it used), or for side 0 the ms elapsed.
long clock_left_ms(int side);
