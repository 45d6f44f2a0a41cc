// Move lists and staged move generation.
//
// All lists live in one move stack; the list of each ply follows the list of
// the ply below.  The first stage adds captures that do not lose material
// (best first) and promotions; the second adds en passant, castling, the quiet
// moves (pieces in danger first, unsafe squares last) and the losing captures.
#pragma once

#include "position/board.h"
#include "position/make_move.h"
#include "position/move_stack.h"
#include <cstdint>

// ply_flags bits
constexpr int PF_BOOK = 0x0001;
constexpr int PF_SINGLE = 0x0200;
constexpr int PF_FULL = 0x1000;
constexpr int PF_IN_CHECK = 0x8000;

// gen_stage bits
constexpr int GS_FIRST = 0x1;
constexpr int GS_LAST = 0x2;
constexpr int GS_QUIET = 0x4;
constexpr int GS_DONE = 0xFFFF;

// gen_select values
constexpr uint32_t SELECT_ALL = 0xFFFF;
constexpr uint32_t SELECT_CHECKS = 0xFFFFFFFE;
constexpr uint32_t SELECT_HEAVY_CHECKS = 0x0E;

extern int ply_flags[MAX_PLY + 1];
extern uint32_t ply_key[MAX_PLY + 1];
extern int gen_stage[MAX_PLY + 1];
extern uint32_t gen_select[MAX_PLY + 1];
extern long stat_gen;
// A set-up position whose FEN names an en-passant square: the pawn that just stepped twice,
// and the key and game ply of that position (the game holds no move to show the step).
extern int set_up_passant_pawn;
extern uint32_t set_up_passant_key;
extern int set_up_passant_ply;

// Builds the list of the current ply; returns ply_first[ply].
int generate_moves(uint32_t select, int all_stages);
// Lists all captures onto sq by the side to move; returns ply_first[ply].
int generate_recaptures(int sq);
// Adds the next non-empty stage; 1 if it added moves, 0 when nothing is left.
int generate_stage();
// Empties the current ply's list.
void start_list();
// Closes the list, adding the no-legal-move entry when empty.
int finish_list();
// Appends one move (promotions expand to four); 0 if it was found illegal.
int add_move(int from, int to, uint32_t flags);
// Appends a book move when it is plausible in the position; 1 if accepted.
int validate_book_move(int code);
