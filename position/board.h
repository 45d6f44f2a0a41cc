// Board and piece model: the one current position of the engine.
//
// The board is a 10 x 12 mailbox; a playing square is 21 + file + 10 * (8 - rank).
// Every piece has a fixed number 1..32 for the whole game (1..16 white, 17..32
// black) and a slot 1..16 within its side; piece sets are 16-bit words of slot
// bits, walked lowest slot first.  Everything here is global state that the other
// subsystems read directly.
#pragma once

#include <cstdint>

// ---- Piece codes ----------------------------------------------------------
constexpr int WHITE = 0x80;
constexpr int BLACK = 0x40;
constexpr int KNIGHT = 0x04;
constexpr int BISHOP = 0x09;
constexpr int ROOK = 0x0A;
constexpr int QUEEN = 0x0B;
constexpr int PAWN = 0x10;
constexpr int KING = 0x13;
constexpr int BORDER = 0x3F;
constexpr int TYPE_MASK = 0x1F;
constexpr int COLOUR_MASK = 0xC0;
constexpr int SLIDER_BIT = 0x08;

constexpr int NO_PIECE = 0;
constexpr int BORDER_PIECE = 33;
constexpr int PIECE_RECORDS = 34;
constexpr int BOARD_SQUARES = 120;

// Material values in 1/256 pawn.
constexpr int PAWN_VALUE = 256;
constexpr int KNIGHT_VALUE = 832;
constexpr int BISHOP_VALUE = 832;
constexpr int ROOK_VALUE = 1280;
constexpr int QUEEN_VALUE = 2384;
constexpr int KING_VALUE = 16384;

// Slot bits of a piece set.
constexpr uint32_t SET_KING = 0x0001;  // slot 1
constexpr uint32_t SET_ROOKS = 0x000C; // slots 3 and 4
constexpr uint32_t SET_HEAVY = 0x000E; // the queen and rook slots
constexpr uint32_t SET_SLOTS = 0xFFFF; // all sixteen slots

constexpr int SQ_A8 = 21, SQ_H8 = 28, SQ_A1 = 91, SQ_H1 = 98, SQ_E1 = 95, SQ_E8 = 25;

// ---- Move flags (MoveRecord.flags) ----------------------------------------
constexpr uint32_t MF_RANK = 0x0001;
constexpr uint32_t MF_FILE = 0x0002;
constexpr uint32_t MF_MARK = 0x0004;
constexpr uint32_t MF_ILLEGAL = 0x0008;
constexpr uint32_t MF_WAS_BEST = 0x0020;
constexpr uint32_t MF_REPEAT = 0x0040;
constexpr uint32_t MF_CHECK = 0x0080;
constexpr uint32_t MF_PROMO_N = 0x0100;
constexpr uint32_t MF_PROMO_B = 0x0200;
constexpr uint32_t MF_PROMO_R = 0x0400;
constexpr uint32_t MF_PROMO_Q = 0x0800;
constexpr uint32_t MF_CASTLE = 0x1000;
constexpr uint32_t MF_EN_PASSANT = 0x2000;
constexpr uint32_t MF_FINAL = 0x4000;
constexpr uint32_t MF_NONE = 0x8000;
constexpr uint32_t MF_PROMO = 0x0F00;
constexpr uint32_t MF_SPECIAL = 0x3F00;

// ---- Records --------------------------------------------------------------
// The counters that placement keeps stand with the fields the hot loops read, before the
// piece-square table, so that one cache line holds them all.
struct PieceRecord {
    int home_code;
    int code;
    int home_square;
    int square;
    int home_value;
    int value;
    int moves_made;
    int promoted_at;
    int mask;
    int mobility;
    int forward_mobility;
    int square_value[100];
};

struct SideRecord {
    int colour;
    int side_number;
    int material;
    int placement;
    int forward;
    int castled;
    uint32_t attacks[BOARD_SQUARES];
    int mobility;
    int count[20];
    uint32_t type_set[20];
    uint32_t present;
    uint32_t moved;
    uint32_t sliders;
    uint32_t attacked;
    uint32_t slider_attacked;
    uint32_t defended;
    uint32_t threatened;
    int file_pawns[8];
    uint32_t pawn_files;
    uint32_t file_ranks[8];
    uint32_t pawns_5_7;
    uint32_t pawns_6_7;
    uint32_t pawns_7;
    uint32_t doubled_files;
    int rooks_connected;
    uint32_t seventh;
    PieceRecord **pieces;
    SideRecord *other;
};

struct MoveRecord {
    uint8_t piece;
    uint8_t from;
    uint8_t to;
    uint8_t captured;
    uint32_t flags;
    int32_t score;
};

struct InitialPiece {
    int code;
    int square;
    int value;
    int mask;
};

// ---- Globals --------------------------------------------------------------
extern int board[BOARD_SQUARES];
extern int board_index[BOARD_SQUARES];
extern int board_mask[BOARD_SQUARES];
extern int display_board[BOARD_SQUARES];
extern int setup_board[BOARD_SQUARES];
// The castling rights the set-up position gave (CASTLE_* bits): a FEN can take away a right
// that the home-square rule would give, and the game record must say so.
extern int set_up_rights;
constexpr int CASTLE_WHITE_SHORT = 1, CASTLE_WHITE_LONG = 2, CASTLE_BLACK_SHORT = 4, CASTLE_BLACK_LONG = 8;
constexpr int CASTLE_ALL = 15;

extern PieceRecord *piece_block; // the 34 records, allocated once
extern PieceRecord *piece_table[PIECE_RECORDS];

extern SideRecord white_side;
extern SideRecord black_side;
extern SideRecord *side_to_move;
extern SideRecord *opponent;

extern int game_ply;
extern uint32_t hash_key;
extern uint32_t pawn_key;

extern uint32_t rand_seed;
extern uint32_t random_keys[1200];
extern uint8_t bit_count[256];
extern uint8_t low_bit[256];
extern uint8_t high_bit[256];
extern uint8_t low_bit16[65536];
extern int slot_value_sum[256];
extern int ray_step_table[159]; // indexed by d + 79
extern const int bishop_steps[5];
extern const int knight_steps[9];
extern const int rook_steps[5];
extern const InitialPiece initial_pieces[PIECE_RECORDS];

// ---- Operations -----------------------------------------------------------
// Points side_to_move and opponent by the parity of game_ply.
void set_sides();
// Moves game_ply by d and re-points the sides.
void flip_side(int d);
// Returns the next value 0..32767 of the engine's fixed generator.
int random_draw();

// ---- Move codes -------------------------------------------------------------
// A move code names a move by its squares, (from << 8) | to; a full code also carries the piece a
// pawn becomes, the promotion bits (MF_PROMO) above the squares.  The search's variations and
// root choices, the book, its generator and the writers of coordinates all speak these codes.

// Returns the move code of two squares.
inline int move_code(int from, int to) { return (from << 8) | to; }
// Returns the move code of a move record (its squares).
inline int move_code_of(const MoveRecord *m) { return move_code(m->from, m->to); }
// Returns the from-square of a move code (full or not).
inline int code_from(uint32_t code) { return (int)((code >> 8) & 0xFF); }
// Returns the to-square of a move code (full or not).
inline int code_to(uint32_t code) { return (int)(code & 0xFF); }
// Returns the squares of a full move code: its move code.
inline int code_squares(uint32_t code) { return (int)(code & 0xFFFF); }
// Returns the promotion bits (MF_PROMO) of a full move code.
inline uint32_t code_promotion(uint32_t code) { return (code >> 8) & MF_PROMO; }
// Returns the full move code of a move record: its squares and the piece a pawn becomes.
inline uint32_t full_code_of(const MoveRecord *m) {
    return (uint32_t)move_code_of(m) | (m->flags & MF_PROMO) << 8;
}

// Single step leading from one square toward another d squares away.
inline int ray_step(int d) { return ray_step_table[d + 79]; }
// Tells whether sq is one of the 64 playing squares (not the border).
inline bool is_playing_square(int sq) { return sq >= 21 && sq <= 98 && sq % 10 >= 1 && sq % 10 <= 8; }
// Returns the square of a file and a rank, both 1..8 (a1 = 91, h8 = 28).
inline int square_at(int file, int rank) { return 21 + (file - 1) + 10 * (8 - rank); }
// Returns the rank 1..8 of a playing square as the side sees it (its own first rank is 1).
inline int relative_rank(const SideRecord *side, int sq) {
    return side->colour == WHITE ? 10 - sq / 10 : sq / 10 - 1;
}
// Returns the square of the pawn that an en-passant capture to square to takes.
inline int en_passant_victim(const SideRecord *mover, int to) { return to - mover->forward; }
// Returns the slot bit of a piece number in its side's sets.
inline uint32_t piece_bit(int number) { return 1u << ((number - 1) & 15); }
// Returns the side a piece number belongs to.
inline SideRecord *side_of(int number) { return number <= 16 ? &white_side : &black_side; }
// Returns the record of the side's piece in a slot (1..16).
inline PieceRecord *slot_record(const SideRecord *side, int slot) { return side->pieces[slot]; }
// Returns the record of the side's king.
inline PieceRecord *king_record(const SideRecord *side) { return side->pieces[1]; }
// Tells whether the side's king stands attacked.
inline bool king_attacked(const SideRecord *side) { return (side->attacked & SET_KING) != 0; }
// Tells whether a side lacks the material to mate: no pawn, queen or rook and at most one minor piece.
inline bool lacks_mating_material(const SideRecord *side) {
    return side->count[PAWN] == 0 && side->count[QUEEN] == 0 && side->count[ROOK] == 0 &&
           side->count[KNIGHT] + side->count[BISHOP] < 2;
}
// Lowest slot (1..16) of a piece set, 0 for the empty set.
inline int lowest_slot(uint32_t set) { return set & 0xFFFF ? low_bit16[set & 0xFFFF] + 1 : 0; }
// Highest slot (1..16) of a piece set, 0 for the empty set.
inline int highest_slot(uint32_t set) {
    return set & 0xFF00 ? high_bit[(set >> 8) & 0xFF] + 8 : high_bit[set & 0xFF];
}
// Takes the lowest slot out of a set and returns it (0 when the set is empty).
inline int pop_slot(uint32_t &set) {
    int slot = lowest_slot(set);
    if (slot) set &= ~(1u << (slot - 1));
    return slot;
}
// Takes the highest slot out of a set and returns it (0 when the set is empty).
inline int pop_highest_slot(uint32_t &set) {
    int slot = highest_slot(set);
    if (slot) set &= ~(1u << (slot - 1));
    return slot;
}
// Returns the number of slots in a piece set.
inline int set_size(uint32_t set) { return bit_count[set & 0xFF] + bit_count[(set >> 8) & 0xFF]; }
