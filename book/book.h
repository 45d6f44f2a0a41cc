// Opening book.
#pragma once

#include "common/codes.h"
#include "common/ports.h"

// book_moves is declared in common/ports.h, since the generator calls it;
// opening_class is common/codes.h's.
// Sets the opening class of the game position.
void book_class();
