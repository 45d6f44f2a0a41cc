// Placeholder until the clocks land.
#include "search/clock.h"

unsigned clock_command(unsigned, int) { return 0; }
int time_is_up(int) { return 0; }
void time_budget(int) {}
