// Piece activity (mobility, king proximity, files, traps, outposts) and king shelter.
#include "eval/pieces.h"

#include "common/codes.h"
#include "eval/geometry.h"
#include "eval/stage.h"

constexpr int KNIGHT_MOBILITY[9] = {-40, -30, -20, -10, 0, 10, 20, 25, 30};
constexpr int BISHOP_MOBILITY[14] = {-45, -30, -15, 0, 15, 30, 45, 58, 66, 72, 76, 78, 80, 81};
constexpr int ROOK_MOBILITY[16] = {-18, -12, -6, 0, 6, 12, 16, 21, 24, 27, 28, 29, 30, 31, 32, 33};
constexpr int KING_ZONE_WHITE[8] = {-11, -10, -9, -1, 1, 9, 10, 11};
constexpr int KING_ZONE_BLACK[8] = {11, 10, 9, -1, 1, -9, -10, -11};
constexpr int KING_ZONE_UNIT = 16;
constexpr int NEAR_KING = 7;       // distance at which closeness to a king starts to count
constexpr int QUEEN_MOVE_BASE = 4; // early queen moves cost max(moves + 4, 8) << stage_open
constexpr int QUEEN_MOVE_MINIMUM = 8;
constexpr int SECOND_QUEEN = 64;
constexpr int SECOND_ROOK = 32;
constexpr int CONNECTED_ON_FILE = 32;
constexpr int CONNECTED_ROOKS = 16;
constexpr int PAWN_COUNT_UNIT = 16; // rooks gain and knights lose as pawns disappear
constexpr int PAWN_COUNT_BASE = 5;
constexpr int OPEN_FILE = 16, HALF_OPEN_FILE = 8;
constexpr int TRAPPED_ONE_EXIT = 32, TRAPPED_NO_EXIT = 128;
constexpr int BISHOP_TRAP_MOBILITY = 4, KNIGHT_TRAP_MOBILITY = 5;
constexpr int OUTPOST_ATTACKED = 6, OUTPOST_FREE = 10;
constexpr int SECOND_KNIGHT = 16;
constexpr int BISHOP_PAIR = 128;
constexpr int SEVENTH_BACK_RANK = 32, SEVENTH_SECOND_RANK = 16;
// King shelter.
constexpr int CASTLED_KING_SIDE = 2, UNCASTLED = -3;
constexpr int BLOCKER_PAWN = 4, BLOCKER_PIECE = 2;
constexpr int ROOK_BESIDE_KING = 5, ROOK_SHUT_IN_KING_SIDE = 10, ROOK_SHUT_IN_QUEEN_SIDE = 8;
constexpr int NO_ESCAPE_WITH_ROOKS = 5, NO_ESCAPE = 8;

// Counts safe and unsafe targets of a piece for the trap test.
struct TrapCount {
    int safe;
    int unsafe;
};

// Classifies one reachable target of the piece with bit own_bit.
static void count_target(const SideRecord *s, uint32_t own_bit, int t, TrapCount &c) {
    const SideRecord *e = s->other;
    int code = board[t];
    bool empty_or_pawn = code == 0 || (code & TYPE_MASK) == PAWN;
    if (empty_or_pawn && e->attacks[t] && ((e->attacks[t] & PAWN_BYTE) || (s->attacks[t] & ~own_bit) == 0))
        c.unsafe++;
    else
        c.safe++;
}

// Returns the penalty of a piece with fewer than two safe ways out.
static int trap_penalty(const TrapCount &c) {
    if (c.unsafe == 0 || c.safe >= 2) return 0;
    return c.safe == 1 ? TRAPPED_ONE_EXIT : TRAPPED_NO_EXIT;
}

// Tests a bishop for a trap along its four diagonals.
static int bishop_trap(const SideRecord *s, uint32_t bit, int q) {
    TrapCount c = {0, 0};
    for (int i = 0; bishop_steps[i]; i++) {
        for (int t = q + bishop_steps[i];; t += bishop_steps[i]) {
            int code = board[t];
            if (code == 0) {
                count_target(s, bit, t, c);
                continue;
            }
            if (code & s->other->colour) count_target(s, bit, t, c);
            break;
        }
    }
    return trap_penalty(c);
}

// Tests a knight for a trap over its eight jumps.
static int knight_trap(const SideRecord *s, uint32_t bit, int q) {
    TrapCount c = {0, 0};
    for (int i = 0; knight_steps[i]; i++) {
        int t = q + knight_steps[i];
        if (board[t] == BORDER || (board[t] & s->colour)) continue;
        count_target(s, bit, t, c);
    }
    return trap_penalty(c);
}

// Returns (7 - distance)^2, the reward for standing near a king.
static int closeness(int q, int k) {
    int d = NEAR_KING - chebyshev(q, k);
    return d * d;
}

int king_zone_score(const SideRecord *s, uint32_t heavy) {
    const SideRecord *e = s->other;
    int k = king_record(e)->square;
    if (k == 0) return 0;
    const int *dirs = e->colour == WHITE ? KING_ZONE_WHITE : KING_ZONE_BLACK;
    int free = 0, attacked = 0;
    for (int i = 0; i < 8 && !(free >= 2 && attacked >= 2); i++) {
        int t = k + dirs[i];
        if (board[t] == BORDER) continue;
        uint32_t a = s->attacks[t];
        if (a == 0) {
            if (free < 2 && board[t] == 0) free++;
        } else if (attacked < 2 && ((a & heavy) || set_size(a) > set_size(e->attacks[t]))) {
            attacked++;
        }
    }
    return KING_ZONE_SCORE[free][attacked] * KING_ZONE_UNIT;
}

// Running state of the piece loop.
struct PieceTally {
    uint32_t heavy; // queens and rooks scored
    int queens, bishops, knights;
    int first_rook; // square of the first rook scored, 0 before
};

// Scores a queen: king proximity, early development, a second queen.
static int queen_score(const SideRecord *s, const PieceRecord *rec, uint32_t bit, PieceTally &t) {
    int q = rec->square, m = rec->mobility;
    int score = closeness(q, king_record(s->other)->square) -
                chebyshev(q, king_record(s)->square) * chebyshev(q, king_record(s)->square);
    if (stage_open == 0) {
        score += m;
    } else {
        if (rec->moves_made > 0) {
            int moves = rec->moves_made + QUEEN_MOVE_BASE;
            score -= (moves > QUEEN_MOVE_MINIMUM ? moves : QUEEN_MOVE_MINIMUM) << stage_open;
        }
        if (m > 0) score += (4 - stage_open) * m / 4;
    }
    if (t.queens > 0) score -= SECOND_QUEEN;
    t.heavy |= bit;
    t.queens++;
    return score;
}

// Scores a rook: mobility, open files, pawn count, a second rook.
static int rook_score(const SideRecord *s, const PieceRecord *rec, uint32_t bit, PieceTally &t) {
    const SideRecord *e = s->other;
    int q = rec->square, m = rec->mobility;
    int f = stage_middle > 0 ? q % 10 : 0;
    int score = 0;
    int r = ROOK_MOBILITY[m < 0 ? 0 : m > 15 ? 15 : m];
    if (stage_open == 0)
        score += r;
    else if (r != 0)
        score += (4 - stage_open) * r / 4;
    if (f != 0 && !(s->pawn_files & (1u << (f - 1)))) {
        int ef = king_record(e)->square % 10, gap = f > ef ? f - ef : ef - f;
        score += (e->pawn_files & (1u << (f - 1)) ? HALF_OPEN_FILE : OPEN_FILE) * stage_middle +
                 (NEAR_KING - gap) * stage_middle;
    } else {
        f = 0;
    }
    score += (PAWN_COUNT_BASE - s->count[PAWN]) * PAWN_COUNT_UNIT;
    if (t.first_rook) {
        score -= SECOND_ROOK;
        if (s->rooks_connected)
            score += f != 0 && f == t.first_rook % 10 ? CONNECTED_ON_FILE : CONNECTED_ROOKS;
    } else {
        t.first_rook = q;
    }
    t.heavy |= bit;
    return score;
}

// Scores a bishop: mobility, king proximity, a trap.
static int bishop_score(const SideRecord *s, const PieceRecord *rec, uint32_t bit, PieceTally &t) {
    int q = rec->square, m = rec->mobility;
    int n = m + rec->forward_mobility;
    n = n < 0 ? 0 : n > 13 ? 13 : n;
    int score = BISHOP_MOBILITY[n] + closeness(q, king_record(s->other)->square);
    if (m < BISHOP_TRAP_MOBILITY) score -= bishop_trap(s, bit, q);
    t.bishops++;
    return score;
}

// Scores a knight: king proximity, mobility, a trap, an outpost, a second knight.
static int knight_score(const SideRecord *s, const PieceRecord *rec, uint32_t bit, PieceTally &t) {
    const SideRecord *e = s->other;
    int q = rec->square, m = rec->mobility;
    int score = closeness(q, king_record(e)->square) + KNIGHT_MOBILITY[m < 0 ? 0 : m > 8 ? 8 : m];
    if (m < KNIGHT_TRAP_MOBILITY) score -= knight_trap(s, bit, q);
    int ahead = q + s->forward;
    if (board[ahead] == (e->colour | PAWN))
        score += e->attacks[ahead] & PAWN_BYTE ? OUTPOST_ATTACKED : OUTPOST_FREE;
    if (++t.knights > 1) score -= SECOND_KNIGHT;
    score += (s->count[PAWN] - PAWN_COUNT_BASE) * PAWN_COUNT_UNIT;
    return score;
}

// Scores the material balance as a whole: trading down when ahead, a queen against none.
static int balance_score(const SideRecord *s, const PieceTally &t) {
    const SideRecord *e = s->other;
    if (s->material == e->material) return 0;
    int a = (material_without_king(s) >> 8) + 4, b = (material_without_king(e) >> 8) + 4;
    int score = 0;
    if (t.queens > 0 && e->count[QUEEN] == 0) score += e->count[ROOK] < 2 ? 2 * (a + b) : a + b;
    if (s->count[PAWN] > 0 && b != 0) score += s->count[PAWN] * a * PAWN_COUNT_UNIT / b;
    return score;
}

// Scores rooks on the 7th against a king on its two back ranks.
static int seventh_score(const SideRecord *s) {
    int e = king_record(s->other)->square;
    if (!(s->seventh & 0xFFFF) || e == 0 || board[e + 2 * s->forward] != BORDER) return 0;
    int v = board[e + s->forward] == BORDER ? SEVENTH_BACK_RANK : SEVENTH_SECOND_RANK;
    if (s->rooks_connected) v *= 2;
    return v << set_size(s->seventh);
}

int piece_terms(const SideRecord *s) {
    PieceTally t = {0, 0, 0, 0, 0};
    int score = 0;
    uint32_t pieces = s->present & PIECE_BYTE & NO_KING_MASK;
    while (int slot = pop_slot(pieces)) {
        const PieceRecord *rec = slot_record(s, slot);
        uint32_t bit = 1u << (slot - 1);
        switch (rec->code & TYPE_MASK) {
        case QUEEN:
            score += queen_score(s, rec, bit, t);
            break;
        case ROOK:
            score += rook_score(s, rec, bit, t);
            break;
        case BISHOP:
            score += bishop_score(s, rec, bit, t);
            break;
        case KNIGHT:
            score += knight_score(s, rec, bit, t);
            break;
        default:
            break;
        }
    }
    // After the loop.
    score += balance_score(s, t);
    if (t.bishops >= 2) {
        int minors = s->other->count[BISHOP] + s->other->count[KNIGHT];
        score += minors < 8 ? BISHOP_PAIR >> minors : 0;
    }
    score += king_zone_score(s, t.heavy);
    score += seventh_score(s);
    return score;
}

// Scores the pawn shield in front of a king on files a-c or f-h.
static int shield_score(const SideRecord *s, int f, int b) {
    int fwd = s->forward, p = s->colour | PAWN;
    int r1 = b + fwd, r2 = b + 2 * fwd;
    int score = 0;
    if (f < 6) {
        score -= 1;
        if (board[r1 + 1] != p && board[r2 + 1] != p) score -= 4;
        if (board[r1 + 2] != p) score -= board[r2 + 2] == p ? 2 : 5;
        if (board[r1 + 3] != p) score -= board[r2 + 3] == p ? 2 : 4;
    } else {
        if (board[r1 + 7] != p) score -= board[r2 + 7] == p ? 2 : 5;
        if (board[r1 + 8] != p && board[r2 + 8] != p) score -= 3;
    }
    int front = board[r1 + f];
    if (front & s->colour) score += (front & TYPE_MASK) == PAWN ? BLOCKER_PAWN : BLOCKER_PIECE;
    return score;
}

// Tells whether a square beside the escape square is closed: border, own pawn or attacked.
static bool closed_square(const SideRecord *s, int t) {
    return board[t] == BORDER || board[t] == (s->colour | PAWN) || s->other->attacks[t];
}

// Scores the rooks of a king on its back rank and the lack of an escape square.
static int back_rank_score(const SideRecord *s, int k, int f, int b) {
    const SideRecord *e = s->other;
    int r = s->colour | ROOK;
    uint32_t rooks = s->type_set[ROOK] & 0xFFFF;
    bool connected = false;
    int score = 0;
    if (rooks) {
        int n = f < 5 ? k + 1 : k - 1;
        if (board[n] == r || (s->attacks[n] & rooks)) score += ROOK_BESIDE_KING, connected = true;
        if (f > 5 && (board[b + 8] == r || board[b + 7] == r))
            score -= ROOK_SHUT_IN_KING_SIDE;
        else if (f < 4 && (board[b + 1] == r || board[b + 2] == r))
            score -= ROOK_SHUT_IN_QUEEN_SIDE;
    }
    if (!connected && (e->count[ROOK] || e->count[QUEEN])) {
        int t = k + s->forward;
        if ((board[t] == (s->colour | PAWN) || e->attacks[t]) && closed_square(s, t - 1) &&
            closed_square(s, t + 1))
            score -= rooks ? NO_ESCAPE_WITH_ROOKS : NO_ESCAPE;
    }
    return score;
}

int king_shelter(const SideRecord *s) {
    const SideRecord *e = s->other;
    const PieceRecord *king = king_record(s);
    int k = king->square, f = k % 10, fwd = s->forward;
    // Castling.
    int score = 0;
    if (s->castled > 0) {
        score = CASTLED_KING_SIDE;
    } else if (s->castled == 0 && e->count[QUEEN] > 0 &&
               (king->moves_made > 0 || (s->type_set[ROOK] & ~s->moved & 0xFFFF) == 0)) {
        score = UNCASTLED;
    }
    // A king on its two back ranks, away from the centre files.
    if (k == 0 || board[k - 2 * fwd] != BORDER || f == 4 || f == 5) return score;
    int b = k - f;
    score += shield_score(s, f, b);
    if (board[k - fwd] == BORDER) score += back_rank_score(s, k, f, b);
    return score;
}
