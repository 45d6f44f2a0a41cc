#include "search/search_state.h"

uint32_t search_flags = 0;
uint32_t search_options = SO_START;
int ply = 0;
int root_ply = 0;
int easy_depth = 0;
