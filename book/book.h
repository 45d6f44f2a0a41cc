// Opening book: a table compiled into the program, keyed by hash_key.
//
// Each entry is one move of one book position; the entries are sorted by key
// (unsigned), so the moves of a position are adjacent.  The table carries no
// weights: the search chooses among the book moves it is offered.  The table
// itself is no source file: the build runs zornet-bookgen on book/lines/ and the
// vetting cache (book/vetting_cache.tsv) and compiles the book_table.cpp it writes
// into the build tree.
#pragma once

#include "common/ports.h"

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

// ---- Operations -----------------------------------------------------------
// book_moves is declared in common/ports.h, since the generator calls it;
// opening_class is common/codes.h's.
// Returns the index of the first entry with the key, or 0 when there is none.
int book_find(uint32_t key);
// book_class is declared in common/ports.h, since the game refresh calls it.
