// Start-up of the position and its rebuilding from nothing.
//
// The engine, the tools and the tests all start through start_position, in the
// one order the tables need: the record block and the move stack, the ray
// tables, the random keys and bit tables, an empty board, the slot values.
#pragma once

// Runs the whole position start-up in order and points the sides for game_ply 1.
void start_position();
// Allocates the piece record block once.
void allocate_position();
// Draws the random keys, then fills the byte bit tables.
void init_tables();
// Fills low_bit16 and the ray step table.
void init_ray_tables();
// Fills slot_value_sum from white's records 1..8 (needs the records loaded).
void init_slot_values();
// Rebuilds the whole position: the standard start for CMD_NEW_GAME, else an empty board.
void new_position(int mode);
