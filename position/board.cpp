// Board and piece model: the globals, the fixed tables, the side pointers and the generator.
#include "position/board.h"

// Defines the single global position that placement updates in place: board arrays indexed by
// square, piece records by number, and one record per side. The parity of game_ply decides which
// side record side_to_move and opponent point to, so the two must change together.
int board[BOARD_SQUARES];
int board_index[BOARD_SQUARES];
int board_mask[BOARD_SQUARES];
int display_board[BOARD_SQUARES];
int setup_board[BOARD_SQUARES];
int set_up_rights = CASTLE_ALL;

PieceRecord *piece_block = nullptr;
PieceRecord *piece_table[PIECE_RECORDS];

SideRecord white_side;
SideRecord black_side;
SideRecord *side_to_move = &white_side;
SideRecord *opponent = &black_side;

int game_ply = 1;
uint32_t hash_key = 0;
uint32_t pawn_key = 0;

uint32_t rand_seed = 1;
// Index is 600 for black, plus 100 per piece kind, plus the square: a black king on 25 uses 1125.
uint32_t random_keys[1200];
uint8_t bit_count[256];
uint8_t low_bit[256];
uint8_t high_bit[256];
uint8_t low_bit16[65536];
int slot_value_sum[256];
int ray_step_table[159];

const int bishop_steps[5] = {-11, -9, 9, 11, 0};
const int knight_steps[9] = {-19, -8, 12, 21, 19, 8, -12, -21, 0};
const int rook_steps[5] = {-10, -1, 1, 10, 0};

// Row order is the piece number; rooks must stay in slots 3 and 4, because rooks_connected is
// tracked by those bits. The last column selects enemy slots whose attack counts as a threat:
// 0xFFF0 on a rook means slots 5 to 16.
const InitialPiece initial_pieces[PIECE_RECORDS] = {
    {0, 0, 0, 0},
    {0x93, 95, 16384, 0xFFFF},
    {0x8B, 94, 2384, 0xFFFC},
    {0x8A, 91, 1280, 0xFFF0},
    {0x8A, 98, 1280, 0xFFF0},
    {0x89, 93, 832, 0xFF00},
    {0x89, 96, 832, 0xFF00},
    {0x84, 92, 832, 0xFF00},
    {0x84, 97, 832, 0xFF00},
    {0x90, 81, 256, 0},
    {0x90, 82, 256, 0},
    {0x90, 83, 256, 0},
    {0x90, 84, 256, 0},
    {0x90, 85, 256, 0},
    {0x90, 86, 256, 0},
    {0x90, 87, 256, 0},
    {0x90, 88, 256, 0},
    {0x53, 25, 16384, 0xFFFF},
    {0x4B, 24, 2384, 0xFFFC},
    {0x4A, 21, 1280, 0xFFF0},
    {0x4A, 28, 1280, 0xFFF0},
    {0x49, 23, 832, 0xFF00},
    {0x49, 26, 832, 0xFF00},
    {0x44, 22, 832, 0xFF00},
    {0x44, 27, 832, 0xFF00},
    {0x50, 31, 256, 0},
    {0x50, 32, 256, 0},
    {0x50, 33, 256, 0},
    {0x50, 34, 256, 0},
    {0x50, 35, 256, 0},
    {0x50, 36, 256, 0},
    {0x50, 37, 256, 0},
    {0x50, 38, 256, 0},
    {0x3F, 0, 0, 0},
};

// Unsigned wraparound is intended; seed 1 becomes 2745024 and yields 41.
int random_draw() {
    rand_seed = rand_seed * 214013u + 2531011u;
    return (int)((rand_seed >> 16) & 0x7FFF);
}

void set_sides() {
    if (game_ply & 1) {
        side_to_move = &white_side;
        opponent = &black_side;
    } else {
        side_to_move = &black_side;
        opponent = &white_side;
    }
}

// An odd d swaps the sides, an even one keeps them; negative d steps back.
void flip_side(int d) {
    game_ply += d;
    set_sides();
}
