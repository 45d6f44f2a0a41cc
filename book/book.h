// Opening book: a table compiled into the program, keyed by hash_key.
//
// Each entry is one move of one book position; the entries are sorted by key
// (unsigned), so the moves of a position are adjacent.  The table carries no
// weights: the search chooses among the book moves it is offered.  The table
// itself (book/book_table.cpp) is written by zornet-bookgen from book/lines/.
#pragma once

#include <cstdint>

// ---- Opening classes (opening_class, BookEntry.opening_class) -------------
constexpr int OPN_OPEN = 0x8000;   // lines that begin 1. e4
constexpr int OPN_CLOSED = 0x4000; // every other line, and the class outside the book

// ---- Records --------------------------------------------------------------
struct BookEntry {
    uint32_t key; // hash_key of the position before the move
    uint8_t from; // mailbox squares 21..98; castling is the king's move
    uint8_t to;
    uint16_t opening_class; // OPN_OPEN or OPN_CLOSED
};
static_assert(sizeof(BookEntry) == 8, "a book entry is 8 bytes");

// ---- Globals --------------------------------------------------------------
extern const BookEntry book_table[];
extern const int book_size; // number of entries in book_table
extern int opening_class;

// ---- Operations -----------------------------------------------------------
// Returns the index of the first entry with the key, or 0 when there is none.
int book_find(uint32_t key);
// Puts the book moves of the position into the current ply's list; their number.
int book_moves();
// Sets the opening class of the game position.
void book_class();
