// Opening book.
#pragma once

extern int opening_class;

// Puts the book moves of the position into the current ply's list; their number.
int book_moves();
// Sets the opening class of the game position.
void book_class();
