// Helpers for the position tests: lists and lines of moves as coordinate text (tests/move_text.h).
#pragma once

#include <string>
#include <vector>

#include "tests/move_text.h"

struct MoveRecord;

// Returns the move in slot as coordinate text ("none" for the no-move entry).
std::string coordinate_text(int slot);
// Returns the current ply's list as coordinate texts, in list order.
std::vector<std::string> list_texts();
// Returns the ply-0 slot of the move given as coordinate text, 0 if absent.
int find_listed(const std::string &text);
// Plays the listed ply-0 moves in order, regenerating the list after each.
bool play_line(const std::vector<std::string> &moves);
