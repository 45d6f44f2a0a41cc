// Perft: counts the leaf positions of the move tree with the engine's own
// generator and make/unmake.  The root list is the legal ply-0 list the front
// end shows; deeper plies are pseudo-legal, with illegal moves rejected by make.
#pragma once

// Counts the leaves depth plies below the game position; generates the ply-0 list and,
// when per_move is given, stores each root move's count at its slot.
long long perft_position(int depth, long long *per_move = nullptr);
// Counts the leaves depth - 1 plies below the ply-0 move in slot (1 for depth 1).
long long perft_move(int slot, int depth);
