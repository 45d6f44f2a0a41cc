// Moves and squares as text, and typed move words back into ply-0 list slots.
//
// The writers return static buffers that their next call overwrites; callers
// copy a text before calling the same writer again.  The reader accepts
// castling words, coordinate moves with a separator and algebraic notation,
// in that order, and only ever answers a move of the current legal list.
#pragma once

#include <cstdint>

#include "common/ports.h"
#include "position/board.h"

// ---- Constants ------------------------------------------------------------
constexpr int MOVE_WORD_SIZE = 50;   // the move reader's word buffer, terminator included
constexpr int MOVE_TEXT_SIZE = 20;   // move_text's buffer
constexpr int SQUARE_TEXT_SIZE = 3;  // square_text's buffer
constexpr int OFF_BOARD_SQUARE = 0;  // a border square: what a letter or digit off the board names
constexpr int DIAGRAM_ROW_SIZE = 19; // ':' and eight squares with their ':', the line end, the terminator

// ---- Globals --------------------------------------------------------------
extern char move_word[MOVE_WORD_SIZE];

// ---- Operations -----------------------------------------------------------
// Returns the mailbox square named by a file letter and a rank digit (a border square for junk).
int square_of(char letter, char digit);
// square_text and square_pair_text are declared in common/ports.h, since the
// evaluation and the search name squares in their log lines.
// Returns the Forsyth letter of a piece code (upper case for white, ' ' for empty, '?' for junk).
char piece_letter(int code);
// Returns the long (long_form 1) or short algebraic text of a move record (null allowed).
const char *move_text(const MoveRecord *rec, int long_form);
// Returns a full move code in the protocols' pure coordinate form ("e2e4", "e7e8q": the
// promotion piece in lower case); a static buffer.
const char *coordinate_text(uint32_t code);
// Returns the letter of the piece a move's flags promote to ('N', 'B', 'R', 'Q'), or 0.
char promotion_letter(uint32_t flags);
// Returns the promotion or en-passant flag named at the start of text, or 0.
int promotion_suffix(const char *text);
// Returns the piece code of a letter (colour from its case), or its type without colour.
int letter_piece(int c, int with_colour);
// Returns the ply-0 list slot of the legal move the word names, or 0.
int parse_move(const char *word);
// Returns the ply-0 list slot of a legal move in the protocols' pure coordinate form
// ('e2e4', 'e7e8q', 'e1g1'; a promotion without its piece becomes a queen), or 0.
int pure_coordinate_move(const char *word);
// Returns one diagram row of a 120-square board, rank 8 first: ':' before and after every
// square, a piece letter, a blank, or ':' on an empty dark square; the line end included.
const char *diagram_row(const int *squares, int rank);
