// The generator's opening book: empty.
//
// The generator plays its lines through the engine's move reader and move generator, which
// ask the book only while the engine searches; the generator never searches, so it links
// this empty table in place of the table it writes, and needs no table to be built.
#include "book/book.h"

const BookEntry book_table[1] = {};
const int book_size = 0;
