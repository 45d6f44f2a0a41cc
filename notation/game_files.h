// Game files: the listing, the position-and-moves script and PGN records.
#pragma once

// Writes the listing of the game under file_base.
void list_game();
// Saves the game under file_base and file_ext.
void save_game();
// Loads the game named by file_base and file_ext.
void load_game();
