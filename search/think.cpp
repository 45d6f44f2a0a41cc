// Placeholder until the search lands.
#include "search/think.h"

int think() { return 0; }
int ponder() { return 0; }
void ponder_hit(int) {}
