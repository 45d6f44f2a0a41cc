// Making and unmaking moves, the record of moves made and the repetition count.
#include "position/make_move.h"

#include "common/assert.h"
#include "common/codes.h"
#include "position/attacks.h"
#include "position/invariants.h"
#include "position/movegen.h"

MoveRecord *ply_move[MAX_PLY + 1];
HistoryEntry game_history[HISTORY_SIZE];
int set_up_ply = 1;
uint32_t set_up_key = 0;
long stat_srch = 0;
long stat_captures = 0;

// Square of the piece a move captures (beside the destination for en passant).
static inline int capture_square(const MoveRecord *rec) {
    return rec->flags & MF_EN_PASSANT ? en_passant_victim(side_to_move, rec->to) : rec->to;
}

// Moves the castling rook, when there is one, from one square to another.
static void shift_rook(int from, int to) {
    int n = board_index[from];
    if (n < 1 || n > 32) return;
    remove_piece(n, from);
    place_piece(n, to);
}

int make_move(int slot) {
    // Record the move; a null entry changes nothing else.
    MoveRecord *rec = move_stack[slot];
    ply_move[ply] = rec;
    if (rec->flags & MF_NONE) return 0;
    // Counters.
    stat_srch += 1;
    if (rec->captured) stat_captures += 1;
    // Lift the mover and the captured piece.
    remove_piece(rec->piece, rec->from);
    if (rec->captured) remove_piece(rec->captured, capture_square(rec));
    // Castling moves the rook too; a promotion changes the piece.
    PieceRecord *mover = piece_table[rec->piece];
    if (rec->flags & MF_SPECIAL) {
        if (rec->flags & MF_CASTLE) {
            if (rec->from < rec->to) {
                shift_rook(rec->from + 3, rec->from + 1);
                side_to_move->castled = game_ply;
            } else {
                shift_rook(rec->from - 4, rec->from - 1);
                side_to_move->castled = -game_ply;
            }
        } else if (rec->flags & MF_PROMO) {
            int type = QUEEN, value = QUEEN_VALUE;
            if (rec->flags & MF_PROMO_N)
                type = KNIGHT, value = KNIGHT_VALUE;
            else if (rec->flags & MF_PROMO_B)
                type = BISHOP, value = BISHOP_VALUE;
            else if (rec->flags & MF_PROMO_R)
                type = ROOK, value = ROOK_VALUE;
            mover->code = side_to_move->colour | type;
            mover->value = value;
            mover->promoted_at = game_ply;
        }
    }
    // Put the mover down.
    place_piece(rec->piece, rec->to);
    mover->moves_made += 1;
    side_to_move->moved |= piece_bit(rec->piece);
    ZORNET_ASSERT(move_is_ok_sampled(rec, true));
    // Legality: the mover's king must not stand attacked.
    if (king_attacked(side_to_move)) {
        rec->score = -INFINITE_SCORE;
        return 0;
    }
    // Check.
    if (king_attacked(opponent)) rec->flags |= MF_CHECK;
    return 1;
}

void unmake_move() {
    MoveRecord *rec = ply_move[ply];
    if (rec->flags & MF_NONE) return;
    PieceRecord *mover = piece_table[rec->piece];
    remove_piece(rec->piece, rec->to);
    if (rec->flags & MF_SPECIAL) {
        if (rec->flags & MF_CASTLE) {
            if (rec->from < rec->to)
                shift_rook(rec->from + 1, rec->from + 3);
            else
                shift_rook(rec->from - 1, rec->from - 4);
            side_to_move->castled = 0;
        } else if (rec->flags & MF_PROMO) {
            mover->code = mover->home_code;
            mover->value = mover->home_value;
            mover->promoted_at = 0;
        }
    }
    place_piece(rec->piece, rec->from);
    mover->moves_made -= 1;
    if (mover->moves_made == 0) side_to_move->moved &= ~piece_bit(rec->piece);
    if (rec->captured) place_piece(rec->captured, capture_square(rec));
    ZORNET_ASSERT(move_is_ok_sampled(rec, false));
}

// Index into game_history of the game move |n| plies back, or -1 (inside the search, or
// before the position was set up).
static int history_index(int n) {
    int m = n < 0 ? -n : n;
    if (m < ply || game_ply - m < set_up_ply) return -1;
    int inside = ply - root_ply;
    int i = HISTORY_SIZE - m + (inside > 0 ? inside : 0);
    return i >= 0 && i < HISTORY_SIZE ? i : -1;
}

MoveRecord *get_move(int n) {
    int m = n < 0 ? -n : n;
    if (m < ply) return ply_move[ply - m];
    int i = history_index(n);
    return i < 0 ? nullptr : &game_history[i].move;
}

HistoryEntry *get_history_move(int n) {
    int i = history_index(n);
    return i < 0 ? nullptr : &game_history[i];
}

bool is_irreversible(const MoveRecord *m) {
    if (m->flags & (MF_NONE | MF_PROMO)) return true;
    if (m->captured) return true;
    return (piece_table[m->piece]->code & TYPE_MASK) == PAWN;
}

// Tells whether a piece had not moved before the move m, given how many moves each piece made
// after m (later, by piece number).
static bool unmoved_before(int number, const MoveRecord *m, const int *later) {
    return piece_table[number]->moves_made - later[number] - (number == m->piece ? 1 : 0) == 0;
}

// Tells whether the move m took a castling right away: the first move of a king while one of
// its rooks had not moved, or of a rook while its king had not.
static bool takes_castling_right(const MoveRecord *m, const int *later) {
    int type = piece_table[m->piece]->home_code & TYPE_MASK;
    if ((type != KING && type != ROOK) || !unmoved_before(m->piece, m, later)) return false;
    int base = m->piece <= 16 ? 0 : 16; // the side's piece numbers: king 1, rooks 3 and 4
    if (type == ROOK) return unmoved_before(base + 1, m, later);
    for (int rook = base + 3; rook <= base + 4; rook++)
        if (piece_table[rook]->square && unmoved_before(rook, m, later)) return true;
    return false;
}

// Tells whether the side to move after the move just made could take en passant, had that
// position followed the double step m: an own pawn stands beside the pawn that stepped.
static bool passant_was_open(const MoveRecord *m) {
    int d = (int)m->to - (int)m->from;
    if ((piece_table[m->piece]->home_code & TYPE_MASK) != PAWN || (d != 20 && d != -20)) return false;
    int pawn = opponent->colour | PAWN;
    return board[m->to - 1] == pawn || board[m->to + 1] == pawn;
}

int repetition_count(int slot) {
    // Irreversible moves cannot repeat anything.
    const MoveRecord *made = move_stack[slot];
    if (is_irreversible(made)) return 0;
    // Walk back through the reversible game moves.  A position counts only with the same
    // castling and en-passant rights: none is counted beyond a move that took a castling right
    // away, nor one right after a double step beside an enemy pawn.
    int count = 0, n = 1;
    int later[PIECE_RECORDS] = {}; // the moves of each piece after the one being looked at
    bool same_rights = !takes_castling_right(made, later);
    later[made->piece] = 1;
    HistoryEntry *e = get_history_move(1);
    for (; e; e = get_history_move(++n)) {
        if (same_rights && hash_key == e->key && (n & 1) == 0 && !passant_was_open(&e->move)) {
            if (++count == 3) break;
        }
        if (e->move.captured || (e->move.flags & MF_NONE)) break;
        const PieceRecord *p = piece_table[e->move.piece];
        if ((p->home_code & TYPE_MASK) == PAWN && (p->promoted_at == 0 || game_ply - n <= p->promoted_at))
            break;
        if (takes_castling_right(&e->move, later)) same_rights = false;
        later[e->move.piece]++;
    }
    // Back at the set-up without an irreversible move: the set-up position is an occurrence too
    // (unless its FEN opened an en-passant capture).
    bool passant_set_up = set_up_passant_pawn && set_up_passant_ply == set_up_ply;
    if (!e && same_rights && !passant_set_up && game_ply - n == set_up_ply - 1 && (n & 1) == 0 &&
        hash_key == set_up_key)
        count++;
    // One hundred reversible plies count as a draw.
    return n >= 100 && count < 2 ? 2 : count;
}
