// Move lists and staged move generation.
#include "position/movegen.h"

#include <cstdlib>

#include "common/codes.h"
#include "common/log.h"
#include "common/ports.h"

int ply_flags[MAX_PLY + 1];
uint32_t ply_key[MAX_PLY + 1];
int gen_stage[MAX_PLY + 1];
uint32_t gen_select[MAX_PLY + 1];
int set_up_passant_pawn = 0;
uint32_t set_up_passant_key = 0;
int set_up_passant_ply = 0;
long stat_gen = 0;

// Moves occupy slots 1..999; a list reaching slot 1000 overflows.
constexpr int STACK_LIMIT = 1000;
constexpr int CAPTURE_BUFFER_SIZE = 19;
constexpr int MAX_DEFERRED = 27;
constexpr int GAIN_SENTINEL = 0x7FFF;

// Returns the type of the piece on sq (0 when empty).
static inline int type_of(int sq) { return board[sq] & TYPE_MASK; }
// Tells whether sq holds a piece of the side to move of exactly this type.
static inline bool is_own(int sq, int type) { return board[sq] == (side_to_move->colour | type); }
// Returns the slot 1..16 of a piece number.
static inline int slot_of(int number) { return ((number - 1) & 15) + 1; }

void start_list() {
    ply_flags[ply] = ply_count[ply] = ply_first[ply] = gen_stage[ply] = 0;
    gen_select[ply] = 0;
    move_stack[0]->score = -INFINITE_SCORE;
    ply_flags[ply] = side_to_move->attacked & SET_KING ? PF_IN_CHECK : 0;
    ply_key[ply] = hash_key;
}

int finish_list() {
    if (ply_count[ply] == 0)
        add_move(0, 0, MF_NONE | MF_FINAL);
    else if (ply_count[ply] == 1)
        ply_flags[ply] |= PF_SINGLE;
    gen_stage[ply] = GS_DONE;
    return list_base + 1;
}

int add_move(int from, int to, uint32_t flags) {
    // A pawn reaching the last rank becomes four promotions.
    bool promotes = from != 0 && type_of(from) == PAWN && ((to >= 21 && to <= 28) || (to >= 91 && to <= 98));
    if (promotes) flags = (flags & ~MF_PROMO) | MF_PROMO_Q;
    // The pieces before any record is written: byte stores could otherwise alias every global.
    uint8_t piece = (uint8_t)(from != 0 ? board_index[from] : 0);
    uint8_t captured = (uint8_t)board_index[flags & MF_EN_PASSANT ? en_passant_victim(side_to_move, to) : to];
    for (;;) {
        // Room on the stack.
        int count = ply_count[ply];
        int slot = list_base + count + 1;
        if (slot >= STACK_LIMIT) {
            search_flags |= SF_ABORT;
            return 0;
        }
        // Fill the record.
        stat_gen += 1;
        ply_count[ply] = count + 1;
        MoveRecord *rec = move_stack[slot];
        *rec = MoveRecord{piece, (uint8_t)from, (uint8_t)to, captured, flags, 0};
        if (flags & MF_NONE) {
            // The no-legal-move entry scores mate or stalemate.
            rec->score = side_to_move->attacked & SET_KING ? ply - MATE_SCORE : 0;
            return 1;
        }
        // At the game position and the root only legal moves stay, marked for repetition.
        if (ply <= root_ply) {
            int r = make_move(slot);
            if (r == 1) {
                int c = repetition_count(slot);
                if (c >= 1) rec->flags |= MF_REPEAT;
                if (c >= 2) rec->flags |= MF_FINAL;
            }
            unmake_move();
            if (r == 0) {
                ply_count[ply] -= 1;
                return 0;
            }
        }
        // The next promotion piece.
        if (!(flags & MF_PROMO) || (flags & MF_PROMO_N)) return 1;
        flags = (flags & ~MF_PROMO) | ((flags & MF_PROMO) >> 1);
    }
}

// ---- Captures ---------------------------------------------------------------

struct PendingCapture {
    int gain;
    int code;
};

// Adds the buffered captures in buffer order and empties the buffer.
static void flush_captures(PendingCapture *buffer, int &n) {
    for (int i = 1; i <= n; i++)
        add_move(code_from(buffer[i].code), code_to(buffer[i].code), 0);
    n = 0;
}

// Adds captures of the enemy pieces in targets whose gain lies in lo..hi, best first.
static void captures(uint32_t targets, int lo, int hi) {
    PendingCapture buffer[CAPTURE_BUFFER_SIZE + 1];
    int n = 0;
    buffer[0].gain = GAIN_SENTINEL;
    buffer[0].code = 0;
    targets &= SET_SLOTS;
    while (int tslot = pop_slot(targets)) {
        const PieceRecord *target = slot_record(opponent, tslot);
        int v = target->square;
        if (v == 0) continue;
        uint32_t attackers = side_to_move->attacks[v] & SET_SLOTS;
        if (!attackers) continue;
        int g0 = target->value / 256;
        bool defended = opponent->attacks[v] != 0;
        while (int aslot = pop_highest_slot(attackers)) {
            const PieceRecord *attacker = slot_record(side_to_move, aslot);
            int gain = g0 - (defended ? attacker->value / 256 : 0);
            if (gain < lo || gain > hi) continue;
            if (n == CAPTURE_BUFFER_SIZE) flush_captures(buffer, n);
            int at = n + 1;
            while (buffer[at - 1].gain < gain) {
                buffer[at] = buffer[at - 1];
                at--;
            }
            buffer[at].gain = gain;
            buffer[at].code = move_code(attacker->square, v);
            n++;
        }
    }
    flush_captures(buffer, n);
}

// ---- Quiet moves ------------------------------------------------------------

static void piece_moves(int slot);

// Adds the quiet moves along steps (at most limit squares), unsafe squares last.
static void step_moves(int slot, const int *steps, int limit) {
    const PieceRecord *rec = slot_record(side_to_move, slot);
    int sq = rec->square;
    uint32_t b = 1u << (slot - 1);
    uint32_t mask = (uint32_t)rec->mask;
    int deferred[MAX_DEFERRED];
    int n = 0;
    for (const int *d = steps; *d; d++) {
        int t = sq + *d;
        for (int i = 0; i < limit && board[t] == 0; i++, t += *d) {
            uint32_t e = opponent->attacks[t];
            if (e != 0 && ((mask & e) || (side_to_move->attacks[t] & ~b) == 0)) {
                if (n < MAX_DEFERRED) deferred[n++] = t;
            } else {
                add_move(sq, t, 0);
            }
        }
    }
    while (n > 0)
        add_move(sq, deferred[--n], 0);
}

// Adds the single step of a pawn, and the double step while it has never moved.
static void pawn_pushes(int slot) {
    const PieceRecord *rec = slot_record(side_to_move, slot);
    int sq = rec->square, fwd = side_to_move->forward;
    int t = sq + fwd;
    if (board[t] != 0) return;
    add_move(sq, t, 0);
    if (rec->moves_made == 0 && board[t + fwd] == 0) add_move(sq, t + fwd, 0);
}

// Adds the quiet moves of one piece by its current type.
static void piece_moves(int slot) {
    switch (slot_record(side_to_move, slot)->code & TYPE_MASK) {
    case KNIGHT:
        step_moves(slot, knight_steps, 1);
        break;
    case BISHOP:
        step_moves(slot, bishop_steps, 8);
        break;
    case ROOK:
        step_moves(slot, rook_steps, 8);
        break;
    case QUEEN:
        step_moves(slot, rook_steps, 8);
        step_moves(slot, bishop_steps, 8);
        break;
    case KING:
        step_moves(slot, rook_steps, 1);
        step_moves(slot, bishop_steps, 1);
        break;
    case PAWN:
        pawn_pushes(slot);
        break;
    default:
        fatal_error("GENMOV", "illegal piece type");
    }
}

// Runs piece_moves for every piece of set, lowest slot first.
static void moves_of_set(uint32_t set) {
    while (int slot = pop_slot(set)) {
        piece_moves(slot);
    }
}

// Adds the quiet moves of all pieces: pieces in danger first.
static void quiet_moves() {
    const SideRecord *s = side_to_move;
    uint32_t all = s->present & ~s->pawns_7 & SET_SLOTS;
    moves_of_set(all & s->attacked & (s->threatened | ~s->defended));
    all = s->present & ~s->pawns_7 & SET_SLOTS;
    moves_of_set(all & s->attacked & s->defended & ~s->threatened);
    all = s->present & ~s->pawns_7 & ~s->attacked & SET_SLOTS;
    for (int slot = 8; slot >= 1; slot--)
        if (all & (1u << (slot - 1))) piece_moves(slot);
    for (int slot = 9; slot <= 16; slot++)
        if (all & (1u << (slot - 1))) piece_moves(slot);
}

// Adds the promotions of the pawns on their seventh rank that can step forward.
static void promotions_by_push() {
    uint32_t set = side_to_move->pawns_7 & SET_SLOTS;
    while (int slot = pop_slot(set)) {
        int sq = slot_record(side_to_move, slot)->square;
        if (board[sq + side_to_move->forward] == 0) add_move(sq, sq + side_to_move->forward, MF_PROMO_Q);
    }
}

// Tells whether the last move was a pawn's double step that can still be taken en passant:
// the pawn stands on its square and the square it passed is empty.  The last move alone is
// no proof, since the board may have changed under it.
static bool double_step_stands(const MoveRecord *e) {
    if (!e || (e->flags & MF_NONE) || std::abs((int)e->to - (int)e->from) != 20) return false;
    if (board_index[e->to] != e->piece || (piece_table[e->piece]->code & TYPE_MASK) != PAWN) return false;
    return board[(e->from + e->to) / 2] == 0;
}

// Adds the en passant captures of the enemy pawn that has just stepped twice: by the last
// move, or, in a set-up position whose FEN said so, before the game began.
static void en_passant() {
    const MoveRecord *e = get_move(1);
    int pawn = 0;
    if (double_step_stands(e))
        pawn = e->to;
    else if (set_up_passant_pawn && hash_key == set_up_passant_key && game_ply == set_up_passant_ply)
        pawn = set_up_passant_pawn;
    if (!pawn) return;
    for (int s = pawn - 1; s <= pawn + 1; s += 2)
        if (is_own(s, PAWN)) add_move(s, pawn + side_to_move->forward, MF_EN_PASSANT);
}

// Tells whether sq holds an own rook that has never moved.
static bool unmoved_own_rook(int sq) {
    return is_own(sq, ROOK) && piece_table[board_index[sq]]->moves_made == 0;
}

// Tells whether the wing's rook of the king on k stands unmoved in its corner with the squares between empty.
static bool castling_path_open(int k, bool king_side) {
    if (king_side) return board[k + 1] == 0 && board[k + 2] == 0 && unmoved_own_rook(k + 3);
    return board[k - 1] == 0 && board[k - 2] == 0 && board[k - 3] == 0 && unmoved_own_rook(k - 4);
}

// Adds castling when king and rook are unmoved, the path empty and not attacked.
static void castling() {
    const PieceRecord *king = king_record(side_to_move);
    int k = king->square;
    if (k == 0 || king->moves_made != 0 || opponent->attacks[k] != 0) return;
    if (opponent->attacks[k + 1] == 0 && castling_path_open(k, true)) add_move(k, k + 2, MF_CASTLE);
    if (opponent->attacks[k - 1] == 0 && castling_path_open(k, false)) add_move(k, k - 2, MF_CASTLE);
}

// ---- Check evasions -----------------------------------------------------------

// Adds the quiet answers to a check: en passant, king steps and interpositions.
static void evasions(int k, uint32_t checkers) {
    // En passant may remove a checking pawn.
    en_passant();
    // King steps to squares not known to be attacked.
    for (int l = 0; l < 2; l++) {
        for (const int *d = l == 0 ? rook_steps : bishop_steps; *d; d++) {
            int t = k + *d;
            if (opponent->attacks[t] != 0) continue;
            if (board[t] == 0 || ((board[t] & opponent->colour) && !(piece_bit(board_index[t]) & checkers)))
                add_move(k, t, 0);
        }
    }
    // Interpositions against a single checking slider.
    if (set_size(checkers) != 1 || !(opponent->sliders & checkers)) return;
    int c = slot_record(opponent, lowest_slot(checkers))->square;
    // Not ray_step: a checker on the diagonal next to the king (distance 9) gets step 1 here.  No
    // square lies between the two then, and the moves this walk adds leave the check, so make refuses them.
    int dist = std::abs(k - c), q = dist / 10, r = dist % 10;
    int step = q == 0 ? 1 : r == 0 ? 10 : q == r ? 11 : 9;
    int fwd = side_to_move->forward;
    for (int s = (k < c ? k : c) + step; board[s] == 0; s += step) {
        if (is_own(s - fwd, PAWN)) {
            add_move(s - fwd, s, 0);
        } else if (board[s - fwd] == 0 && is_own(s - 2 * fwd, PAWN) &&
                   piece_table[board_index[s - 2 * fwd]]->moves_made == 0) {
            add_move(s - 2 * fwd, s, 0);
        }
        uint32_t blockers = side_to_move->attacks[s] & SET_SLOTS & ~SET_KING;
        while (int slot = pop_highest_slot(blockers)) {
            const PieceRecord *p = slot_record(side_to_move, slot);
            if ((p->code & TYPE_MASK) != PAWN) add_move(p->square, s, 0);
        }
    }
}

// ---- Quiet checks -------------------------------------------------------------

// Adds the moves to t of the pieces of set of either type; they give check.
static void direct_checks(uint32_t set, int t, int type1, int type2) {
    uint32_t candidates = side_to_move->attacks[t] & set & SET_SLOTS;
    while (int slot = pop_slot(candidates)) {
        const PieceRecord *p = slot_record(side_to_move, slot);
        int type = p->code & TYPE_MASK;
        if (type == type1 || type == type2) add_move(p->square, t, MF_CHECK);
    }
}

// Adds all moves of the own piece on t when it alone screens an own slider from the king.
static void discovered_checks(uint32_t set, int t, int type1, int type2, int d) {
    uint32_t candidates = side_to_move->attacks[t] & set & SET_SLOTS;
    while (int slot = pop_slot(candidates)) {
        const PieceRecord *x = slot_record(side_to_move, slot);
        int type = x->code & TYPE_MASK;
        if (type != type1 && type != type2) continue;
        int s = t + d;
        while (board[s] == 0)
            s += d;
        if (s == x->square) piece_moves(slot_of(board_index[t]));
    }
}

// Walks from the enemy king along steps looking for direct and discovered checks.
static void line_checks(uint32_t set, int e, const int *steps, int type2, bool heavy_only) {
    for (const int *d = steps; *d; d++) {
        if (heavy_only && *d != -1 && *d != 1) continue;
        int t = e + *d;
        while (board[t] == 0) {
            direct_checks(set, t, QUEEN, type2);
            t += *d;
        }
        if ((board[t] & side_to_move->colour) && (side_to_move->attacks[t] & set))
            discovered_checks(set, t, QUEEN, type2, *d);
    }
}

// Adds the quiet checking moves of the pieces in set.
static void checking_moves(uint32_t set) {
    int e = king_record(opponent)->square;
    if (e == 0 || set == 0) return;
    bool heavy_only = (set & SET_HEAVY) && !(set & ~SET_HEAVY);
    // Lines and diagonals.
    line_checks(set, e, rook_steps, ROOK, heavy_only);
    if (!heavy_only) line_checks(set, e, bishop_steps, BISHOP, false);
    // Knight checks.
    for (const int *d = knight_steps; *d; d++) {
        int t = e + *d;
        if (board[t] == 0 && (side_to_move->attacks[t] & set)) direct_checks(set, t, KNIGHT, KNIGHT);
    }
    // Pawn checks.
    int fwd = side_to_move->forward;
    for (int t = e - fwd - 1; t <= e - fwd + 1; t += 2) {
        if (board[t] == 0 && is_own(t - fwd, PAWN) && (piece_bit(board_index[t - fwd]) & set))
            add_move(t - fwd, t, MF_CHECK);
    }
}

// ---- Stages -------------------------------------------------------------------

int generate_stage() {
    int at_entry = ply_count[ply];
    if (side_to_move->attacked & SET_KING) {
        int k = king_record(side_to_move)->square;
        uint32_t checkers = opponent->attacks[k];
        if (!(gen_stage[ply] & GS_FIRST)) {
            captures(checkers, 0, INFINITE_SCORE);
            gen_stage[ply] |= GS_FIRST;
        }
        if (ply_count[ply] == at_entry && !(gen_stage[ply] & (GS_LAST | GS_QUIET))) {
            evasions(k, checkers);
            gen_stage[ply] |= GS_QUIET;
            captures(checkers, -INFINITE_SCORE, -1);
            gen_stage[ply] |= GS_LAST;
        }
    } else {
        if (!(gen_stage[ply] & GS_FIRST)) {
            if (opponent->attacked) captures(opponent->attacked, 0, INFINITE_SCORE);
            promotions_by_push();
            gen_stage[ply] |= GS_FIRST;
        }
        if (ply_count[ply] == at_entry && !(gen_stage[ply] & (GS_LAST | GS_QUIET))) {
            en_passant();
            castling();
            uint32_t select = gen_select[ply];
            if (select == SELECT_ALL)
                quiet_moves();
            else if (select != 0)
                checking_moves(select);
            gen_stage[ply] |= GS_QUIET;
            if (opponent->attacked) captures(opponent->attacked, -INFINITE_SCORE, -1);
            gen_stage[ply] |= GS_LAST;
        }
    }
    if (ply_count[ply] == at_entry) {
        finish_list();
        return 0;
    }
    return 1;
}

int generate_moves(uint32_t select, int all_stages) {
    // A fresh list.
    start_list();
    gen_select[ply] = select;
    // The book first, else the stages.
    if (book_moves() == 0) {
        if (generate_stage() == 1 && all_stages)
            while (generate_stage() == 1) {
            }
    }
    // Close a complete list.
    if (all_stages) {
        finish_list();
        if (select == SELECT_ALL) ply_flags[ply] |= PF_FULL;
    }
    ply_first[ply] = list_base + 1;
    return ply_first[ply];
}

int generate_recaptures(int sq) {
    start_list();
    uint32_t attackers = side_to_move->attacks[sq] & SET_SLOTS;
    while (int slot = pop_highest_slot(attackers)) {
        add_move(slot_record(side_to_move, slot)->square, sq, 0);
    }
    finish_list();
    ply_first[ply] = list_base + 1;
    return ply_first[ply];
}

int validate_book_move(int code) {
    int from = code_from(code) & 0x7F, to = code_to(code) & 0x7F;
    if (code == 0 || from == 0 || to == 0 || from == to) return 0;
    if (from >= BOARD_SQUARES || to >= BOARD_SQUARES) return 0;
    if (!(board[from] & side_to_move->colour)) return 0;
    if (board[to] != 0 && !(board[to] & opponent->colour)) return 0;
    const PieceRecord *p = piece_table[board_index[from]];
    int type = p->code & TYPE_MASK, fwd = side_to_move->forward;
    if (type == PAWN && board[to] == 0) {
        // A pawn reaches an empty square only by pushing.
        if (to - from == fwd || (to - from == 2 * fwd && p->moves_made == 0)) {
            add_move(from, to, 0);
            return 1;
        }
        return 0;
    }
    if (side_to_move->attacks[to] & piece_bit(board_index[from])) {
        add_move(from, to, 0);
        return 1;
    }
    if (type == KING && p->moves_made == 0 && std::abs(to - from) == 2) {
        // Make needs the rook on its corner and an empty path, whatever the key says.
        if (!castling_path_open(from, to > from)) return 0;
        add_move(from, to, MF_CASTLE);
        return 1;
    }
    return 0;
}
