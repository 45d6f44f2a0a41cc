// Game clocks and the time budget.
#pragma once

constexpr unsigned CLOCK_START = 0xFFF1;
constexpr unsigned CLOCK_STOP = 0xFFF2;
constexpr unsigned CLOCK_QUERY = 0xFFF3;
constexpr unsigned CLOCK_SWITCH = 0xFFF5;
constexpr unsigned CLOCK_RESET = 0xFFFA;

// Runs a clock operation (or sets a clock to code seconds); returns the query for side.
unsigned clock_command(unsigned code, int side);
// Tells (1) when the running side must stop thinking; reads the wall clock rarely.
int time_is_up(int limit);
// Sets time_limit for the coming search.
void time_budget(int stage_changed);
