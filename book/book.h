// Opening book: a table compiled into the program, keyed by hash_key.
//
// Each entry is one move of one book position; the entries are sorted by key
// (unsigned), so the moves of a position are adjacent.  The table carries no
// weights: the search chooses among the book moves it is offered.  The table
// itself (book/book_table.cpp) is written by zornet-bookgen from book/lines/.
#pragma once

#include <cstdint>

#include "common/codes.h"
#include "common/ports.h"

// ---- Records --------------------------------------------------------------
struct BookEntry {
    uint32_t key; // hash_key of the position before the move
    uint8_t from; // mailbox squares 21..98; castling is the king's move
    uint8_t to;
    uint16_t opening_class; // OPN_OPEN or OPN_CLOSED (common/codes.h)
};
static_assert(sizeof(BookEntry) == 8, "a book entry is 8 bytes");

// ---- Globals --------------------------------------------------------------
extern const BookEntry book_table[];
extern const int book_size; // number of entries in book_table
// The strong profile's book past the named lines (SP_DEEP_BOOK): their continuations as the
// vetting engine chose them (book/deep_book_table.cpp, also written by zornet-bookgen).
extern const BookEntry deep_book_table[];
extern const int deep_book_size;

// ---- Operations -----------------------------------------------------------
// book_moves is declared in common/ports.h, since the generator calls it;
// opening_class is common/codes.h's.
// Returns the index of the first entry with the key, or 0 when there is none.
int book_find(uint32_t key);
// The same in a table of the given size.
int book_find_in(const BookEntry *table, int size, uint32_t key);
// Sets the opening class of the game position.
void book_class();
