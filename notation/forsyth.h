// Forsyth / FEN position set-up and placement text.
#pragma once

// Sets up the position described by the text; returns the colour to move
// (WHITE or BLACK).  A text that cannot be read changes nothing.
int parse_forsyth(const char *text);
// Returns the placement text of a 120-square board (FEN form when fen != 0).
const char *forsyth_text(const int *squares, int fen);
