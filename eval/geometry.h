// Square arithmetic and set values shared by the evaluation's scorers.
//
// A mailbox square q has row q / 10 (2 = rank 8, 9 = rank 1) and file q mod 10
// (1 = the a-file); distances and colours are computed from those two numbers.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "position/board.h"

// ---- Constants ------------------------------------------------------------
constexpr uint32_t PIECE_BYTE = 0x00FF;     // king, queen, rooks, bishops, knights
constexpr uint32_t NO_KING_MASK = 0xFFFE;   // a set without its king
constexpr uint32_t PAWN_BYTE = 0xFF00;      // the eight pawn slots
constexpr uint32_t PIECES_NO_KING = 0x00FE; // queen, rooks, bishops, knights
constexpr uint32_t ROOK_PAWN_FILES = 0x81;  // the a- and h-file in a file set

// ---- Operations -----------------------------------------------------------
// Returns the king-step distance between two squares.
inline int chebyshev(int a, int b) {
    int rows = std::abs(a / 10 - b / 10), files = std::abs(a % 10 - b % 10);
    return rows > files ? rows : files;
}

// Returns the rook-step distance between two squares.
inline int manhattan(int a, int b) { return std::abs(a / 10 - b / 10) + std::abs(a % 10 - b % 10); }

// Tells whether a square is light (a8 is light).
inline bool is_light_square(int q) { return ((q / 10 + q) & 1) != 0; }

// Returns the pawn-unit value of a set without its king.
inline int pawn_units(uint32_t set) {
    set &= NO_KING_MASK;
    return slot_value_sum[set & PIECE_BYTE] + bit_count[(set >> 8) & 0xFF];
}

// Tells whether a side has nothing on the board but its king.
inline bool has_king_only(const SideRecord *side) { return (side->present & 0xFFFF) == SET_KING; }

// Tells whether a side has no pieces besides its king (pawns may remain).
inline bool has_no_pieces(const SideRecord *side) { return (side->present & PIECE_BYTE) == SET_KING; }

// Returns the board code at any index, a border beyond the array.
inline int board_at(int q) { return q >= 0 && q < BOARD_SQUARES ? board[q] : BORDER; }

// Returns the side's material without its king (the king may be missing in a set-up).
inline int material_without_king(const SideRecord *side) {
    return side->material - (side->present & SET_KING ? king_record(side)->value : 0);
}
