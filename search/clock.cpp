// Placeholder until the clocks land.
#include "search/clock.h"

unsigned clock_command(unsigned, int) { return 0; }
