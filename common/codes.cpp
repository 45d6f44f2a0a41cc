// The shared words, each defined once.
#include "common/codes.h"

uint32_t game_flags = 0;
uint32_t search_flags = 0;
// SO_START is 0x0900, SO_ASPIRATION with SO_FIRST_ONLY_ODD, so SO_NULL_MOVE and SO_HASH start
// clear.
uint32_t search_options = SO_START;
uint32_t search_profile = 0;
int engine_side = 0;
bool protocol_mode = false;
SideRecord *turn_side = nullptr;
int resign_threshold = NEVER_RESIGN;

int stage_open = 0;
int stage_middle = 0;
int stage_end = 0;
int ending_code = 0;

// Zero means not yet classed: book_class turns it into OPN_CLOSED before looking for a deciding
// entry.
int opening_class = 0;
