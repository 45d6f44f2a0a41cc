// Piece placement and the incremental attack maps.
//
// Placement runs several times for every move made and unmade, so its walks are
// written out per side, piece kind and direction (templates on constants): the
// side records, the steps and the forward test are then known where they are
// used.  A ray walk updates its empty squares with the set operation alone and
// handles its one occupied end square apart.
#include "position/attacks.h"

#include "position/board.h"

// The slot bit of every piece number 0..33 as piece_bit gives it, looked up instead of shifted.
struct NumberBits {
    uint32_t bit[PIECE_RECORDS];
};
static constexpr NumberBits make_number_bits() {
    NumberBits t{};
    for (int n = 0; n < PIECE_RECORDS; n++)
        t.bit[n] = 1u << ((n - 1) & 15);
    return t;
}
static constexpr NumberBits number_bits = make_number_bits();

// The side record of colour C.
template <int C> static inline SideRecord &own_of() { return C == WHITE ? white_side : black_side; }
// The side record of colour C's enemy.
template <int C> static inline SideRecord &enemy_of() { return C == WHITE ? black_side : white_side; }
// Tells whether step D leads toward colour C's promotion rank.
template <int C, int D> static constexpr bool forward_step() { return D * (C == WHITE ? -10 : 10) > 10; }
// The piece number of colour C's piece in a slot (1..16).
template <int C> static constexpr int number_of(int slot) { return C == WHITE ? slot : slot + 16; }

// Brings the status sets of the piece (code) on s up to date after the own piece with
// bit b started (ADD) or stopped attacking it; a is the own attack set of s now.
// ROOKS tells whether b can be a rook slot at all: slots 3 and 4 always hold the two home
// rooks (extra pieces of a set-up and promotions use pawn slots), so only a rook's bit can.
template <int C, bool ADD, bool ROOKS>
static inline void touch_piece(uint32_t b, int s, int code, uint32_t a) {
    SideRecord &own = own_of<C>();
    uint32_t v = number_bits.bit[board_index[s]];
    if (code & C) {
        if (ADD) {
            own.defended |= v;
            if (ROOKS && (b & SET_ROOKS) && (v & SET_ROOKS)) own.rooks_connected = SET_ROOKS;
        } else if (a == 0) {
            own.defended &= ~v;
            if (ROOKS && (b & SET_ROOKS) && (v & SET_ROOKS)) own.rooks_connected = 0;
        }
    } else {
        SideRecord &enemy = enemy_of<C>();
        if (ADD) {
            if ((uint32_t)board_mask[s] & a) enemy.threatened |= v;
            if (own.sliders & a) enemy.slider_attacked |= v;
            enemy.attacked |= v;
        } else {
            if ((own.sliders & a) == 0) enemy.slider_attacked &= ~v;
            if (((uint32_t)board_mask[s] & a) == 0) enemy.threatened &= ~v;
            if (a == 0) enemy.attacked &= ~v;
        }
    }
}

// Adds (ADD) or removes the attack of the own piece with bit b on s, border squares included.
template <int C, bool ADD, bool ROOKS> static inline void visit_square(uint32_t b, int s) {
    SideRecord &own = own_of<C>();
    uint32_t a = ADD ? (own.attacks[s] |= b) : (own.attacks[s] &= ~b);
    int code = board[s];
    if (code & COLOUR_MASK) touch_piece<C, ADD, ROOKS>(b, s, code, a);
}

// Visits the playing square sq + D for a knight or king; returns 1 when it is one.
template <int C, bool ADD, int D> static inline int visit_step(uint32_t b, int sq) {
    int s = sq + D;
    int code = board[s];
    if (code == BORDER) return 0;
    SideRecord &own = own_of<C>();
    uint32_t a = ADD ? (own.attacks[s] |= b) : (own.attacks[s] &= ~b);
    if (code & COLOUR_MASK) touch_piece<C, ADD, false>(b, s, code, a);
    return 1;
}

// Walks from sq along d over the empty squares and the first occupied one, stopping
// before the border; returns the number of squares visited.
template <int C, bool ADD, bool ROOKS> static inline int walk_ray(uint32_t b, int sq, int d) {
    SideRecord &own = own_of<C>();
    int s = sq + d, c = 0, code;
    while ((code = board[s]) == 0) {
        if (ADD)
            own.attacks[s] |= b;
        else
            own.attacks[s] &= ~b;
        s += d;
        c++;
    }
    if (code == BORDER) return c;
    uint32_t a = ADD ? (own.attacks[s] |= b) : (own.attacks[s] &= ~b);
    touch_piece<C, ADD, ROOKS>(b, s, code, a);
    return c + 1;
}

// Walks one ray of a slider placed or removed on sq, counting into total and its forward mobility.
template <int C, bool ADD, int D, bool ROOKS>
static inline void slider_ray(PieceRecord *rec, uint32_t b, int sq, int &total) {
    int c = walk_ray<C, ADD, ROOKS>(b, sq, D);
    if (forward_step<C, D>()) rec->forward_mobility += ADD ? c : -c;
    total += c;
}

// Visits the attack squares of the piece (record rec, type t, bit b) on sq, adding or removing them.
template <int C, bool ADD> static inline void visit_own_attacks(PieceRecord *rec, int t, uint32_t b, int sq) {
    constexpr int FWD = C == WHITE ? -10 : 10;
    int c = 0;
    switch (t) {
    case PAWN:
        // Both squares always, the border too; pawns have no mobility.
        visit_square<C, ADD, false>(b, sq + FWD - 1);
        visit_square<C, ADD, false>(b, sq + FWD + 1);
        return;
    case KNIGHT:
        c = visit_step<C, ADD, -19>(b, sq) + visit_step<C, ADD, -8>(b, sq) + visit_step<C, ADD, 12>(b, sq) +
            visit_step<C, ADD, 21>(b, sq) + visit_step<C, ADD, 19>(b, sq) + visit_step<C, ADD, 8>(b, sq) +
            visit_step<C, ADD, -12>(b, sq) + visit_step<C, ADD, -21>(b, sq);
        break;
    case KING:
        c = visit_step<C, ADD, -11>(b, sq) + visit_step<C, ADD, -9>(b, sq) + visit_step<C, ADD, 9>(b, sq) +
            visit_step<C, ADD, 11>(b, sq) + visit_step<C, ADD, -10>(b, sq) + visit_step<C, ADD, -1>(b, sq) +
            visit_step<C, ADD, 1>(b, sq) + visit_step<C, ADD, 10>(b, sq);
        break;
    case BISHOP:
        slider_ray<C, ADD, -11, false>(rec, b, sq, c);
        slider_ray<C, ADD, -9, false>(rec, b, sq, c);
        slider_ray<C, ADD, 9, false>(rec, b, sq, c);
        slider_ray<C, ADD, 11, false>(rec, b, sq, c);
        break;
    case ROOK:
        slider_ray<C, ADD, -10, true>(rec, b, sq, c);
        slider_ray<C, ADD, -1, true>(rec, b, sq, c);
        slider_ray<C, ADD, 1, true>(rec, b, sq, c);
        slider_ray<C, ADD, 10, true>(rec, b, sq, c);
        break;
    case QUEEN:
        slider_ray<C, ADD, -11, false>(rec, b, sq, c);
        slider_ray<C, ADD, -9, false>(rec, b, sq, c);
        slider_ray<C, ADD, 9, false>(rec, b, sq, c);
        slider_ray<C, ADD, 11, false>(rec, b, sq, c);
        slider_ray<C, ADD, -10, false>(rec, b, sq, c);
        slider_ray<C, ADD, -1, false>(rec, b, sq, c);
        slider_ray<C, ADD, 1, false>(rec, b, sq, c);
        slider_ray<C, ADD, 10, false>(rec, b, sq, c);
        break;
    default:
        return;
    }
    if (!ADD) c = -c;
    rec->mobility += c;
    own_of<C>().mobility += c;
}

// Extends (ADD) or cuts the rays of colour C's sliders in set, which pass through sq, lowest slot
// first.  The step comes from the table at run time: a jump per direction costs more than the
// walk saves.
template <int C, bool ADD> static void rays_through(int sq, uint32_t set) {
    constexpr int FWD = C == WHITE ? -10 : 10;
    while (set) {
        int slot = __builtin_ctz(set) + 1;
        set &= set - 1;
        PieceRecord *slider = piece_table[number_of<C>(slot)];
        int step = ray_step(sq - slider->square);
        int c = walk_ray<C, ADD, true>(1u << (slot - 1), sq, step);
        if (c == 0) continue;
        if (!ADD) c = -c;
        if (step * FWD > 10) slider->forward_mobility += c;
        slider->mobility += c;
        own_of<C>().mobility += c;
    }
}

// Returns the random_keys index of colour C's piece of type t on sq.
template <int C> static inline int key_index(int t, int sq) {
    static constexpr int kind_of_type[20] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 5};
    return (C == WHITE ? 0 : 600) + kind_of_type[t] * 100 + sq;
}

// The tens and units digits of every square number, looked up instead of divided out.
struct SquareDigits {
    uint8_t tens[BOARD_SQUARES];
    uint8_t units[BOARD_SQUARES];
};
static constexpr SquareDigits make_square_digits() {
    SquareDigits d{};
    for (int sq = 0; sq < BOARD_SQUARES; sq++) {
        d.tens[sq] = (uint8_t)(sq / 10);
        d.units[sq] = (uint8_t)(sq % 10);
    }
    return d;
}
static constexpr SquareDigits square_digits = make_square_digits();

// Returns the file 0..7 of a playing square.
static inline int file_index(int sq) { return square_digits.units[sq] - 1; }
// Returns colour C's relative rank of a playing square less one (0..7).
template <int C> static inline int rank_index(int sq) {
    return C == WHITE ? 9 - square_digits.tens[sq] : square_digits.tens[sq] - 2;
}

template <int C> static void place_side(int n, int sq) {
    SideRecord &own = own_of<C>();
    SideRecord &enemy = enemy_of<C>();
    // The board arrays.
    PieceRecord *rec = piece_table[n];
    uint32_t bit = number_bits.bit[n];
    int code = rec->code, t = code & TYPE_MASK;
    rec->square = sq;
    board_index[sq] = n;
    board_mask[sq] = rec->mask;
    board[sq] = code;
    // Counts and type sets.
    own.count[0] += 1;
    own.type_set[0] |= bit;
    own.count[t] += 1;
    own.type_set[t] |= bit;
    // Material, placement, presence.
    own.material += rec->value;
    own.placement += rec->square_value[sq < 100 ? sq : 0];
    own.present |= bit;
    if (code & SLIDER_BIT) own.sliders |= bit;
    // Rank zones.
    if (t == PAWN) {
        if (C == WHITE ? sq >= 30 && sq <= 60 : sq >= 60 && sq <= 90) own.pawns_5_7 |= bit;
        if (C == WHITE ? sq >= 30 && sq <= 50 : sq >= 70 && sq <= 90) own.pawns_6_7 |= bit;
        if (C == WHITE ? sq >= 30 && sq <= 40 : sq >= 80 && sq <= 90) own.pawns_7 |= bit;
    } else if (t == ROOK && (C == WHITE ? sq >= 30 && sq <= 40 : sq >= 80 && sq <= 90)) {
        own.seventh |= bit;
    }
    // Status of the placed piece.
    if (own.attacks[sq]) own.defended |= bit;
    uint32_t e = enemy.attacks[sq];
    if (e) {
        own.attacked |= bit;
        if ((uint32_t)rec->mask & e) own.threatened |= bit;
        if (enemy.sliders & e) own.slider_attacked |= bit;
    }
    // The piece's own attacks.
    visit_own_attacks<C, true>(rec, t, bit, sq);
    // Pawn structure.
    uint32_t k = random_keys[key_index<C>(t, sq)];
    if (t == PAWN) {
        int f = file_index(sq);
        own.file_pawns[f] += 1;
        own.file_ranks[f] |= 1u << rank_index<C>(sq);
        own.pawn_files |= 1u << f;
        if (own.file_pawns[f] == 2) own.doubled_files |= 1u << f;
        pawn_key ^= k;
    }
    // Keys.
    hash_key ^= k;
    // Cut the rays through sq (white's cuts leave black's sets at sq as they are).
    uint32_t white_rays = white_side.attacks[sq] & white_side.sliders & SET_SLOTS;
    uint32_t black_rays = black_side.attacks[sq] & black_side.sliders & SET_SLOTS;
    if (white_rays) rays_through<WHITE, false>(sq, white_rays);
    if (black_rays) rays_through<BLACK, false>(sq, black_rays);
}

template <int C> static void remove_side(int n, int sq) {
    SideRecord &own = own_of<C>();
    // The board arrays.
    PieceRecord *rec = piece_table[n];
    uint32_t bit = number_bits.bit[n];
    int code = rec->code, t = code & TYPE_MASK;
    rec->square = 0;
    board[sq] = board_index[sq] = board_mask[sq] = 0;
    // Counts and type sets.
    own.count[0] -= 1;
    own.type_set[0] &= ~bit;
    own.count[t] -= 1;
    own.type_set[t] &= ~bit;
    // Material, placement and the piece's status bits.
    own.material -= rec->value;
    own.placement -= rec->square_value[sq < 100 ? sq : 0];
    own.present &= ~bit;
    own.attacked &= ~bit;
    own.slider_attacked &= ~bit;
    own.defended &= ~bit;
    own.threatened &= ~bit;
    own.pawns_5_7 &= ~bit;
    own.pawns_6_7 &= ~bit;
    own.pawns_7 &= ~bit;
    own.seventh &= ~bit;
    // The piece's own attacks, then it leaves the sliders.
    visit_own_attacks<C, false>(rec, t, bit, sq);
    if (code & SLIDER_BIT) own.sliders &= ~bit;
    // Pawn structure.
    uint32_t k = random_keys[key_index<C>(t, sq)];
    if (t == PAWN) {
        int f = file_index(sq);
        own.file_ranks[f] &= ~(1u << rank_index<C>(sq));
        if (own.file_pawns[f] == 2) own.doubled_files &= ~(1u << f);
        own.file_pawns[f] -= 1;
        if (own.file_pawns[f] == 0) own.pawn_files &= ~(1u << f);
        pawn_key ^= k;
    }
    // Keys.
    hash_key ^= k;
    // Extend the rays through sq (white's extensions leave black's sets at sq as they are).
    uint32_t white_rays = white_side.attacks[sq] & white_side.sliders & SET_SLOTS;
    uint32_t black_rays = black_side.attacks[sq] & black_side.sliders & SET_SLOTS;
    if (white_rays) rays_through<WHITE, true>(sq, white_rays);
    if (black_rays) rays_through<BLACK, true>(sq, black_rays);
}

void place_piece(int n, int sq) {
    if (n <= 16)
        place_side<WHITE>(n, sq);
    else
        place_side<BLACK>(n, sq);
}

void remove_piece(int n, int sq) {
    if (n <= 16)
        remove_side<WHITE>(n, sq);
    else
        remove_side<BLACK>(n, sq);
}
