// The engine ships without book data for now: every probe finds nothing.
#include "book/book.h"

int opening_class = 0;

int book_moves() { return 0; }
void book_class() {}
