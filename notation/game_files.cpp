// Game files: listing, saving and loading return at once, writing and reading nothing.
#include "notation/game_files.h"

void list_game() {}
void save_game() {}
void load_game() {}
