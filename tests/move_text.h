// Moves as coordinate text for the tests ("e2e4", "a7a8q"), written and read
// through the engine's own square writer and reader.
#pragma once

#include <cstdint>
#include <string>

struct MoveRecord;

// Returns a move record as coordinate text; en passant gets an 'e' when asked.
std::string record_text(const MoveRecord &m, bool mark_en_passant = false);
// Returns the square two characters name ("e4"), through the engine's square_of.
int named_square(const char *text);
// Returns the move code (from << 8) | to of coordinate text.
int named_code(const char *text);
// Returns the promotion flag the fifth character of coordinate text names (q, r, b, n), or 0.
uint32_t named_promotion(const char *text);
// Returns the ply-0 slot of the move given as coordinate text, 0 if absent.
int game_slot(const char *text);
