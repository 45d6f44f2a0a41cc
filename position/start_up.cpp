// Start-up of the position: allocation, the computed tables and the keys, and
// the rebuilding of the whole position by new_position.
#include "position/start_up.h"

#include <cstdlib>
#include <cstring>

#include "common/codes.h"
#include "common/log.h"
#include "common/ports.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/move_stack.h"

// Fills the lookup tables and rebuilds the position in place inside global storage. start_position
// drives the rest: it allocates the record block first, because new_position clears and refills
// that block through piece_table. new_position loads each record's home values in either mode, and
// init_slot_values then sums them, so it has to run last of the two. Later calls of new_position
// reuse the same block and leave the computed tables alone.
void init_tables() {
    for (int i = 0; i < 1200; i++) {
        // The first draw becomes the upper half. Drawing it in its own statement fixes the order
        // of the two draws, which a single expression would leave open.
        uint32_t high = (uint32_t)random_draw();
        random_keys[i] = (high << 16) | (uint32_t)random_draw();
    }
    for (int v = 0; v < 256; v++) {
        int n = 0, lo = 0, hi = 0;
        for (int i = 0; i < 8; i++) {
            if (v & (1 << i)) {
                n++;
                // Positions count from 1, so 0 means no bit: v = 0x14 gives n = 2, lo = 3, hi = 5.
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
    // Positions count from 0 here, so an empty mask reads the same as bit 0 set; a caller must
    // test for empty first.
    low_bit16[0] = 0;
    for (int v = 1; v < 65536; v++) {
        int i = 0;
        while (!(v & (1 << i)))
            i++;
        low_bit16[v] = (uint8_t)i;
    }
    // Rows are 10 apart: d = 33 gives 11, d = -27 gives -9. Unaligned differences also get a step
    // (12 gives 9), so an entry means something only for squares on one line.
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
        // Bit i stands for record i + 1, so v = 5 adds records 1 and 3; each value is divided
        // before it is added.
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

void new_position(int mode) {
    // Clear the position words, the boards and the records; the game history stays.
    game_ply = 0;
    redo_limit = 0;
    turn_side = nullptr;
    activity_average = 0;
    stage_open = stage_middle = stage_end = ending_code = 0;
    opening_class = 0; // a new game or set-up has no opening yet; the next end of turn asks the book
    hash_key = pawn_key = 0;
    memset(board, 0, sizeof board);
    memset(board_index, 0, sizeof board_index);
    memset(display_board, 0, sizeof display_board);
    memset(board_mask, 0, sizeof board_mask);
    memset(piece_block, 0, PIECE_RECORDS * sizeof(PieceRecord));
    // Entry i points at record i again, whatever order the table had before.
    for (int i = 0; i < PIECE_RECORDS; i++)
        piece_table[i] = &piece_block[i];
    game_ply = 1;
    set_up_ply = 1;
    for (int sq = 0; sq < BOARD_SQUARES; sq++)
        if (!is_playing_square(sq)) {
            board[sq] = BORDER;
            board_index[sq] = BORDER_PIECE;
        }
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
    // Black's entry k is record 16 + k, while white's is record k.
    black_side.pieces = piece_table + 16;
    black_side.other = &white_side;
    // Every record starts at home; a new game also puts the pieces down.
    for (int i = 0; i < PIECE_RECORDS; i++) {
        PieceRecord *rec = piece_table[i];
        rec->code = rec->home_code = initial_pieces[i].code;
        rec->home_square = initial_pieces[i].square;
        rec->value = rec->home_value = initial_pieces[i].value;
        rec->mask = initial_pieces[i].mask;
        // A home square of 0 means the record is loaded but not placed.
        if (mode == CMD_NEW_GAME && initial_pieces[i].square != 0 && i >= 1 && i <= 32)
            place_piece(i, initial_pieces[i].square);
    }
    if (mode == CMD_NEW_GAME) {
        game_flags &= ~GF_SET_UP;
        game_flags |= GF_SELECTIVE;
        set_up_rights = CASTLE_ALL;
    } else {
        // The empty board is the set-up position until a square is edited.
        game_flags |= GF_SET_UP;
        memcpy(setup_board, board, sizeof board);
        set_up_rights = 0;
    }
    set_up_key = hash_key;
    position_rebuilt();
}

void start_position() {
    allocate_position();
    allocate_moves();
    init_ray_tables();
    init_tables();
    new_position(CMD_CLEAR);
    init_slot_values();
    set_sides();
}
