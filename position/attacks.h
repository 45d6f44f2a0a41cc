// Piece placement and the incremental attack maps.
//
// place_piece and remove_piece are the only primitives that change the board.
// Each keeps both sides' attack sets, status sets, counts, material, placement,
// mobility, pawn sets and both keys exact, touching only the squares the piece
// and the sliders through its square reach.
#pragma once

// Puts record n on the empty playing square sq and updates every maintained set.
void place_piece(int n, int sq);
// Takes record n off square sq and updates every maintained set.
void remove_piece(int n, int sq);
