// The game-wide settings of the front end.
#include "frontend/commands.h"

char engine_name[NAME_SIZE] = "ZORNET 2016";
bool save_on_quit = false;
FILE *input_file = nullptr;
int held_edit_code = 0;
long held_hash_size = 0;
bool hash_size_held = false;
