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

// One line of the perft suite tests/data/perft.epd: a FEN and its counts, depth 1 first.
struct PerftCase {
    std::string fen;
    std::vector<long long> counts;
};
// Returns the first wanted lines of the perft suite (all of them by default).
std::vector<PerftCase> read_perft_suite(size_t wanted = (size_t)-1);
