#include "frontend/commands.h"

uint32_t game_flags = 0;
int engine_side = 0;
bool protocol_mode = false;
SideRecord *turn_side = nullptr;
