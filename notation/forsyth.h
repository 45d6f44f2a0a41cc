// Forsyth / FEN position set-up and placement text.
#pragma once

// Sets up the position the placement text describes on an empty board and
// returns the colour to move (WHITE or BLACK), or 0 when a piece of the text could not
// be placed (off the board, a second king, no free record); the pieces that could stay.
// Other characters are skipped; castling, en passant and counters are ignored.
int parse_forsyth(const char *text);
// Returns the placement text of a 120-square board (FEN form when fen != 0).
const char *forsyth_text(const int *squares, int fen);
// Sets up a Forsyth text, or the standard start for "startpos", as the game
// position at ply 0 (black to move: white passes first) and generates the
// ply-0 list.  Returns the colour to move.
int set_up_game(const char *text);
