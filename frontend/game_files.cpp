// Placeholders until the game files land: listing, saving and loading do nothing.
#include "frontend/game_files.h"

void list_game() {}
void save_game() {}
void load_game() {}
