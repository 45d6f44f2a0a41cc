// The book holds no positions: every probe finds nothing, and the opening class stays 0.
#include "book/book.h"

#include "common/ports.h"

int book_moves() { return 0; }
void book_class() {}
