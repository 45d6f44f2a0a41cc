// Forsyth / FEN position set-up and placement text.
#pragma once

// Sets up the position the placement text describes on an empty board and
// returns the colour to move (WHITE or BLACK), or 0 when a piece of the text could not
// be placed (off the board, a second king, no free record); the pieces that could stay.
// Other characters are skipped; castling, en passant and counters are ignored.
int parse_forsyth(const char *text);
// Reads the castling and en-passant fields of a FEN text (placement, side,
// castling, en passant) after parse_forsyth set up its placement: a castling
// right the field lacks marks that corner's rook as moved; an en-passant square
// whose capture is possible is kept for set_up_en_passant.  Without the fields
// nothing changes.  colour is the side to move parse_forsyth returned.
void read_fen_fields(const char *text, int colour);
// Once the set-up position's side to move is settled (after white's pass when
// black moves), makes the capture that the en-passant field names possible in
// that position (movegen's set_up_passant_*); nothing without one.
void set_up_en_passant();
// Sets up a Forsyth or FEN text as the game position, the one set-up of the console's PO, the
// protocol's setboard, UCI's "position fen" and the game files: CMD_SKIP (black to move: the
// caller lets white pass), CMD_POSITION, or 0 for a text that gives no position to play, which
// leaves the game as it was, clocks included.  With fields, the castling and en-passant
// fields after the side count where the text has them (read_fen_fields); without them, or
// without fields, the home-square rule gives the castling rights.
int set_up_from_fen(const char *text, bool fields);
// Returns the placement text of a 120-square board (FEN form when fen != 0).
const char *forsyth_text(const int *squares, int fen);
// Sets up a Forsyth text, or the standard start for "startpos", as the game
// position at ply 0 (black to move: white passes first) and generates the
// ply-0 list.  Returns the colour to move.
int set_up_game(const char *text);
