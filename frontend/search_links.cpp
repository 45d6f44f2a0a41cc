// Stand-ins for search globals the display reads: weak, so that the search's
// own definitions take their place as soon as they are linked in.
#include "frontend/search_links.h"

// Rows 0..60 of the triangular table.
constexpr int STAND_IN_PV_SIZE = 61 * 62 / 2;

__attribute__((weak)) uint16_t pv_table[STAND_IN_PV_SIZE];
__attribute__((weak)) unsigned ponder_credit = 0;
__attribute__((weak)) int resign_flag = 0;
