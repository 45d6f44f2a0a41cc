// Search globals that the display reads.  The search defines them; until it
// lands, frontend/search_links.cpp supplies stand-ins that its definitions
// replace at link time.
#pragma once

#include <cstdint>

extern uint16_t pv_table[];      // triangular variation table; the root variation at n(n+1)/2
extern unsigned ponder_credit;   // seconds a ponder search already spent
extern int resign_flag;          // the engine resigns with its move
