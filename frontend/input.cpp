// Placeholder until input polling lands.
#include "frontend/input.h"

int poll_input(int) { return 0; }
