// The game-wide settings of the front end.
#include "frontend/commands.h"

char engine_name[NAME_SIZE] = "ZORNET 2016";
bool save_on_quit = false;
FILE *input_file = nullptr;
