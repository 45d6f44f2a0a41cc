// Board and piece model: globals, fixed tables and the rebuilding of the position.
#include "position/board.h"

#include <cstdlib>
#include <cstring>

#include "eval/stage.h"
#include "frontend/commands.h"
#include "frontend/output.h"
#include "position/attacks.h"
#include "position/game.h"
#include "position/movegen.h"
#include "search/clock.h"
#include "search/search_state.h"

int board[BOARD_SQUARES];
int board_index[BOARD_SQUARES];
int board_mask[BOARD_SQUARES];
int display_board[BOARD_SQUARES];
int setup_board[BOARD_SQUARES];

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

int random_draw() {
    rand_seed = rand_seed * 214013u + 2531011u;
    return (int)((rand_seed >> 16) & 0x7FFF);
}

void init_tables() {
    for (int i = 0; i < 1200; i++) {
        uint32_t high = (uint32_t)random_draw();
        random_keys[i] = (high << 16) | (uint32_t)random_draw();
    }
    for (int v = 0; v < 256; v++) {
        int n = 0, lo = 0, hi = 0;
        for (int i = 0; i < 8; i++) {
            if (v & (1 << i)) {
                n++;
                if (!lo) lo = i + 1;
                hi = i + 1;
            }
        }
        bit_count[v] = (uint8_t)n;
        low_bit[v] = (uint8_t)lo;
        high_bit[v] = (uint8_t)hi;
    }
}

void init_ray_tables() {
    low_bit16[0] = 0;
    for (int v = 1; v < 65536; v++) {
        int i = 0;
        while (!(v & (1 << i)))
            i++;
        low_bit16[v] = (uint8_t)i;
    }
    for (int d = -79; d <= 79; d++) {
        int a = d < 0 ? -d : d, sign = d < 0 ? -1 : 1, step;
        if (a <= 7)
            step = 1;
        else if (a % 10 == 0)
            step = 10;
        else if (a / 10 == a % 10)
            step = 11;
        else
            step = 9;
        ray_step_table[d + 79] = d == 0 ? 0 : sign * step;
    }
}

void init_slot_values() {
    for (int v = 0; v < 256; v++) {
        int sum = 0;
        for (int i = 0; i < 8; i++)
            if (v & (1 << i)) sum += piece_table[i + 1]->home_value / 256;
        slot_value_sum[v] = sum;
    }
}

void allocate_position() {
    if (piece_block) return;
    piece_block = (PieceRecord *)calloc(PIECE_RECORDS, sizeof(PieceRecord));
    if (!piece_block) fatal_error("INIT", "not enough memory");
    for (int i = 0; i < PIECE_RECORDS; i++)
        piece_table[i] = &piece_block[i];
}

static bool is_border(int sq) { return sq < 21 || sq > 98 || sq % 10 == 0 || sq % 10 == 9; }

void new_position(int mode) {
    // 1. Clear the position words, the boards and the records.
    game_ply = 0;
    redo_limit = 0;
    turn_side = nullptr;
    activity_average = 0;
    stage_open = stage_middle = stage_end = ending_code = 0;
    hash_key = pawn_key = 0;
    memset(board, 0, sizeof board);
    memset(board_index, 0, sizeof board_index);
    memset(display_board, 0, sizeof display_board);
    memset(board_mask, 0, sizeof board_mask);
    memset(piece_block, 0, PIECE_RECORDS * sizeof(PieceRecord));
    // 2. Point the table at the records.
    for (int i = 0; i < PIECE_RECORDS; i++)
        piece_table[i] = &piece_block[i];
    // 3.
    game_ply = 1;
    easy_depth = 0;
    // 4. The border.
    for (int sq = 0; sq < BOARD_SQUARES; sq++)
        if (is_border(sq)) {
            board[sq] = BORDER;
            board_index[sq] = BORDER_PIECE;
        }
    // 5. The side records.
    memset(&white_side, 0, sizeof white_side);
    memset(&black_side, 0, sizeof black_side);
    white_side.colour = WHITE;
    white_side.side_number = 1;
    white_side.forward = -10;
    white_side.pieces = piece_table;
    white_side.other = &black_side;
    black_side.colour = BLACK;
    black_side.side_number = 2;
    black_side.forward = 10;
    black_side.pieces = piece_table + 16;
    black_side.other = &white_side;
    // 6. The records, and the pieces for a new game.
    for (int i = 0; i < PIECE_RECORDS; i++) {
        PieceRecord *rec = piece_table[i];
        rec->code = rec->home_code = initial_pieces[i].code;
        rec->home_square = initial_pieces[i].square;
        rec->value = rec->home_value = initial_pieces[i].value;
        rec->mask = initial_pieces[i].mask;
        if (mode == CMD_NEW_GAME && initial_pieces[i].square != 0 && i >= 1 && i <= 32)
            place_piece(i, initial_pieces[i].square);
    }
    // 7.
    if (mode == CMD_NEW_GAME) {
        game_flags &= ~GF_SET_UP;
        game_flags |= GF_SELECTIVE;
    } else {
        game_flags |= GF_SET_UP;
    }
    // 8. A new position began: stop the clock.
    clock_command(CLOCK_STOP, 0);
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

void flip_side(int d) {
    game_ply += d;
    set_sides();
}

void start_position_tables() {
    allocate_position();
    allocate_moves();
    init_ray_tables();
    init_tables();
    new_position(CMD_CLEAR);
    init_slot_values();
    set_sides();
}
