// Piece placement and the incremental attack maps.
#include "position/attacks.h"

#include "position/board.h"

// Records that the own piece with bit b attacks s; returns 1 for the caller's count.
static inline int add_attack(SideRecord *own, uint32_t b, int s) {
    uint32_t a = own->attacks[s] |= b;
    int code = board[s];
    if (code & COLOUR_MASK) {
        uint32_t v = piece_bit(board_index[s]);
        if (code & own->colour) {
            own->defended |= v;
            if ((b & SET_ROOKS) && (v & SET_ROOKS)) own->rooks_connected = SET_ROOKS;
        } else {
            SideRecord *enemy = own->other;
            if ((uint32_t)board_mask[s] & a) enemy->threatened |= v;
            if (own->sliders & a) enemy->slider_attacked |= v;
            enemy->attacked |= v;
        }
    }
    return 1;
}

// Removes the attack of the own piece with bit b on s; returns -1 for the caller's count.
static inline int remove_attack(SideRecord *own, uint32_t b, int s) {
    uint32_t a = own->attacks[s] &= ~b;
    int code = board[s];
    if (code & COLOUR_MASK) {
        uint32_t v = piece_bit(board_index[s]);
        if (code & own->colour) {
            if (a == 0) {
                own->defended &= ~v;
                if ((b & SET_ROOKS) && (v & SET_ROOKS)) own->rooks_connected = 0;
            }
        } else {
            SideRecord *enemy = own->other;
            if ((own->sliders & a) == 0) enemy->slider_attacked &= ~v;
            if (((uint32_t)board_mask[s] & a) == 0) enemy->threatened &= ~v;
            if (a == 0) enemy->attacked &= ~v;
        }
    }
    return -1;
}

// Tells whether step d leads toward the side's promotion rank.
static inline bool is_forward(const SideRecord *own, int d) { return d * own->forward > 10; }

// Visits the attack squares of piece n on sq, adding (add) or removing its attacks.
static void visit_own_attacks(int n, int sq, bool add) {
    PieceRecord *rec = piece_table[n];
    SideRecord *own = side_of(n);
    uint32_t b = piece_bit(n);
    int type = rec->code & TYPE_MASK;
    if (type == PAWN) {
        int s = sq + own->forward;
        if (add) {
            add_attack(own, b, s - 1);
            add_attack(own, b, s + 1);
        } else {
            remove_attack(own, b, s - 1);
            remove_attack(own, b, s + 1);
        }
        return;
    }
    if (type == KNIGHT || type == KING) {
        int c = 0;
        if (type == KNIGHT) {
            for (const int *d = knight_steps; *d; d++) {
                int s = sq + *d;
                if (board[s] == BORDER) continue;
                c += add ? add_attack(own, b, s) : remove_attack(own, b, s);
            }
        } else {
            for (const int *d = bishop_steps; *d; d++) {
                int s = sq + *d;
                if (board[s] == BORDER) continue;
                c += add ? add_attack(own, b, s) : remove_attack(own, b, s);
            }
            for (const int *d = rook_steps; *d; d++) {
                int s = sq + *d;
                if (board[s] == BORDER) continue;
                c += add ? add_attack(own, b, s) : remove_attack(own, b, s);
            }
        }
        rec->mobility += c;
        own->mobility += c;
        return;
    }
    // Sliders: bishop diagonals, rook lines, the queen both (diagonals first).
    const int *lists[2] = {nullptr, nullptr};
    if (type == BISHOP)
        lists[0] = bishop_steps;
    else if (type == ROOK)
        lists[0] = rook_steps;
    else if (type == QUEEN) {
        lists[0] = bishop_steps;
        lists[1] = rook_steps;
    } else {
        return;
    }
    for (int l = 0; l < 2 && lists[l]; l++) {
        for (const int *d = lists[l]; *d; d++) {
            int c = 0;
            for (int s = sq + *d; board[s] != BORDER; s += *d) {
                c += add ? add_attack(own, b, s) : remove_attack(own, b, s);
                if (board[s] & COLOUR_MASK) break;
            }
            if (c) {
                if (is_forward(own, *d)) rec->forward_mobility += c;
                rec->mobility += c;
                own->mobility += c;
            }
        }
    }
}

// Cuts (add = false) or extends (add = true) the slider rays that pass through sq.
static void update_rays_through(int sq, bool add) {
    SideRecord *sides[2] = {&white_side, &black_side};
    for (SideRecord *side : sides) {
        uint32_t set = side->attacks[sq] & side->sliders;
        while (int slot = pop_slot(set)) {
            PieceRecord *slider = slot_record(side, slot);
            uint32_t b = 1u << (slot - 1);
            int step = ray_step(sq - slider->square);
            int c = 0;
            for (int s = sq + step; board[s] != BORDER; s += step) {
                c += add ? add_attack(side, b, s) : remove_attack(side, b, s);
                if (board[s] & COLOUR_MASK) break;
            }
            if (c) {
                if (is_forward(side, step)) slider->forward_mobility += c;
                slider->mobility += c;
                side->mobility += c;
            }
        }
    }
}

// Returns the random_keys index of piece n, as its current type, on sq.
static inline int key_index(int n, int sq) {
    static const int kind_of_type[20] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 5};
    int colour_index = n <= 16 ? 0 : 1;
    return colour_index * 600 + kind_of_type[piece_table[n]->code & TYPE_MASK] * 100 + sq;
}

void place_piece(int n, int sq) {
    // The board arrays.
    PieceRecord *rec = piece_table[n];
    SideRecord *own = side_of(n);
    SideRecord *enemy = own->other;
    uint32_t bit = piece_bit(n);
    rec->square = sq;
    board_index[sq] = n;
    board_mask[sq] = rec->mask;
    board[sq] = rec->code;
    int t = rec->code & TYPE_MASK;
    // Counts and type sets.
    own->count[0] += 1;
    own->type_set[0] |= bit;
    own->count[t] += 1;
    own->type_set[t] |= bit;
    // Material, placement, presence.
    own->material += rec->value;
    own->placement += rec->square_value[sq < 100 ? sq : 0];
    own->present |= bit;
    if (rec->code & SLIDER_BIT) own->sliders |= bit;
    // Rank zones.
    if (own->colour == WHITE) {
        if (t == PAWN) {
            if (sq >= 30 && sq <= 60) own->pawns_5_7 |= bit;
            if (sq >= 30 && sq <= 50) own->pawns_6_7 |= bit;
            if (sq >= 30 && sq <= 40) own->pawns_7 |= bit;
        } else if (t == ROOK && sq >= 30 && sq <= 40) {
            own->seventh |= bit;
        }
    } else {
        if (t == PAWN) {
            if (sq >= 60 && sq <= 90) own->pawns_5_7 |= bit;
            if (sq >= 70 && sq <= 90) own->pawns_6_7 |= bit;
            if (sq >= 80 && sq <= 90) own->pawns_7 |= bit;
        } else if (t == ROOK && sq >= 80 && sq <= 90) {
            own->seventh |= bit;
        }
    }
    // Status of the placed piece.
    if (own->attacks[sq]) own->defended |= bit;
    uint32_t e = enemy->attacks[sq];
    if (e) {
        own->attacked |= bit;
        if ((uint32_t)board_mask[sq] & e) own->threatened |= bit;
        if (enemy->sliders & e) own->slider_attacked |= bit;
    }
    // The piece's own attacks.
    visit_own_attacks(n, sq, true);
    // Pawn structure.
    if (t == PAWN) {
        int f = sq % 10 - 1;
        int r = own->colour == WHITE ? 9 - sq / 10 : sq / 10 - 2;
        own->file_pawns[f] += 1;
        own->file_ranks[f] |= 1u << r;
        own->pawn_files |= 1u << f;
        if (own->file_pawns[f] == 2) own->doubled_files |= 1u << f;
    }
    // Keys.
    uint32_t k = random_keys[key_index(n, sq)];
    hash_key ^= k;
    if (t == PAWN) pawn_key ^= k;
    // Cut the rays through sq.
    update_rays_through(sq, false);
}

void remove_piece(int n, int sq) {
    // The board arrays.
    PieceRecord *rec = piece_table[n];
    SideRecord *own = side_of(n);
    uint32_t bit = piece_bit(n);
    rec->square = 0;
    board[sq] = board_index[sq] = board_mask[sq] = 0;
    int t = rec->code & TYPE_MASK;
    // Counts and type sets.
    own->count[0] -= 1;
    own->type_set[0] &= ~bit;
    own->count[t] -= 1;
    own->type_set[t] &= ~bit;
    // Material, placement and the piece's status bits.
    own->material -= rec->value;
    own->placement -= rec->square_value[sq < 100 ? sq : 0];
    own->present &= ~bit;
    own->attacked &= ~bit;
    own->slider_attacked &= ~bit;
    own->defended &= ~bit;
    own->threatened &= ~bit;
    own->pawns_5_7 &= ~bit;
    own->pawns_6_7 &= ~bit;
    own->pawns_7 &= ~bit;
    own->seventh &= ~bit;
    // The piece's own attacks.
    visit_own_attacks(n, sq, false);
    if (rec->code & SLIDER_BIT) own->sliders &= ~bit;
    // Pawn structure.
    if (t == PAWN) {
        int f = sq % 10 - 1;
        int r = own->colour == WHITE ? 9 - sq / 10 : sq / 10 - 2;
        own->file_ranks[f] &= ~(1u << r);
        if (own->file_pawns[f] == 2) own->doubled_files &= ~(1u << f);
        own->file_pawns[f] -= 1;
        if (own->file_pawns[f] == 0) own->pawn_files &= ~(1u << f);
    }
    // Keys.
    uint32_t k = random_keys[key_index(n, sq)];
    hash_key ^= k;
    if (t == PAWN) pawn_key ^= k;
    // Extend the rays through sq.
    update_rays_through(sq, true);
}
