// The evaluation driver: material layer, lazy exit, special endings, positional layer.
#include "eval/evaluate.h"

#include "common/codes.h"
#include "eval/geometry.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "eval/stage.h"
#include "position/board.h"
#include "position/move_stack.h"

constexpr int DOUBLE_THREAT = 512; // two pieces en prise: one of them is lost
constexpr int SINGLE_THREAT = 256;
constexpr int KPK_ESCORT = 192;
constexpr int KING_DISTANCE_UNIT = 4;
constexpr int PIN_UNIT = 16;
constexpr int HANGING_UNIT = 4;

long stat_eval = 0;
long stat_evalpos = 0;
long stat_eval_plies = 0;

uint32_t xray_losses(const SideRecord *side, uint32_t set) {
    const SideRecord *enemy = side->other;
    uint32_t lost = 0, pieces = set & 0xFFFF;
    while (int ps = pop_slot(pieces)) {
        const PieceRecord *piece = slot_record(side, ps);
        uint32_t pbit = 1u << (ps - 1);
        int p = piece->square, v = piece->value;
        // Enemy sliders attacking the piece.
        uint32_t sliders = enemy->attacks[p] & enemy->sliders & 0xFFFF;
        while (int qs = pop_slot(sliders)) {
            const PieceRecord *slider = slot_record(enemy, qs);
            int q = slider->square, w = slider->value;
            // Only a slider the piece cannot simply take.
            if ((side->attacks[q] & pbit) && !(w < v && enemy->attacks[q])) continue;
            int d = ray_step(p - q);
            // What stands behind the piece on that line.
            int t = p + d;
            while (board[t] == 0)
                t += d;
            if (!(board[t] & side->colour)) continue;
            int u = piece_table[board_index[t]]->value;
            if (w < u || side->attacks[t] == 0) lost |= u < v ? piece_bit(board_index[t]) : pbit;
        }
    }
    return lost;
}

int kbnk_score(const SideRecord *x) {
    if (!has_king_only(x)) return 0;
    int bishop = lowest_slot(x->other->type_set[BISHOP] & 0xFFFF);
    int k = king_record(x)->square;
    if (!bishop || k == 0) return 0;
    int b = slot_record(x->other, bishop)->square;
    int row = k / 10 - 2, column = k % 10 - 1;
    return is_light_square(b) ? kbnk_table[row][column] : kbnk_table[row][7 - column];
}

int kpk_score(const SideRecord *x, bool to_move) {
    if (!has_king_only(x->other)) return 0;
    int pawn_slot = lowest_slot(x->type_set[PAWN] & 0xFFFF);
    if (!pawn_slot) return 0;
    const PieceRecord *pawn = slot_record(x, pawn_slot);
    int k = king_record(x)->square, f = x->forward, a = pawn->square + f;
    int bonus = 0;
    if (a - 1 <= k && k <= a + 1) {
        // The opposition in front of the pawn lets the defender hold, with room ahead.
        bool held = board_at(a + 2 * f) != BORDER && board_at(a + 3 * f) != BORDER && to_move &&
                    king_record(x->other)->square == k + 2 * f;
        bonus = held ? 0 : KPK_ESCORT;
    } else if (a + f - 1 <= k && k <= a + f + 1) {
        bonus = KPK_ESCORT;
    }
    if (bonus == 0) return 0;
    return (a >= 0 && a < 100 ? pawn->square_value[a] : 0) + KPK_ESCORT;
}

int kqkr_score(const SideRecord *x) {
    const SideRecord *y = x->other;
    if (x->count[0] != 2 || y->count[0] != 2) return x->placement;
    int k = king_record(x)->square, ek = king_record(y)->square;
    if (y->material < x->material) return k == 0 || ek == 0 ? 0 : -KING_DISTANCE_UNIT * manhattan(k, ek);
    if (x->material < y->material) {
        int v = k ? king_record(x)->square_value[k] : 0;
        int other = lowest_slot(x->present & NO_KING_MASK & 0xFFFF);
        int q = other ? slot_record(x, other)->square : 0;
        return q == 0 || k == 0 ? v : v - KING_DISTANCE_UNIT * manhattan(k, q);
    }
    return x->placement;
}

int mating_score() {
    const SideRecord *us = side_to_move, *them = opponent;
    if (!(ending_code & END_MATING) || !has_king_only(them)) return us->placement - them->placement;
    const PieceRecord *uk = king_record(us), *tk = king_record(them);
    return uk->square_value[uk->square] - tk->square_value[tk->square] -
           KING_DISTANCE_UNIT * manhattan(uk->square, tk->square);
}

// Tells whether the side s, against the lone king, earns the winning bonus.
static bool lone_king_bonus(const SideRecord *s) {
    int k = set_size(s->present & NO_KING_MASK);
    if (k == 1 && s->count[PAWN] == 1) return false;
    if ((s->sliders & 0xFFFF) == 0 && k <= 1) return false;
    if (k == 2 && s->count[KNIGHT] == 2) return false;
    if (k == 2 && s->count[BISHOP] == 1 && s->count[KNIGHT] == 1) return false;
    if (k == 2 && s->count[BISHOP] == 1 && s->count[PAWN] == 1 && (s->pawn_files & ROOK_PAWN_FILES)) {
        // A rook pawn with the bishop of the wrong colour for its corner is a draw.
        bool white = s->colour == WHITE;
        int corner = s->pawn_files & 0x01 ? (white ? SQ_A8 : SQ_A1) : (white ? SQ_H8 : SQ_H1);
        int bishop = slot_record(s, lowest_slot(s->type_set[BISHOP] & 0xFFFF))->square;
        if (is_light_square(bishop) != is_light_square(corner)) return false;
    }
    return true;
}

// Tells whether a side without pawns, queens and rooks has at most one minor piece.
static bool cannot_win(const SideRecord *s) {
    return s->count[PAWN] == 0 && s->count[QUEEN] == 0 && s->count[ROOK] == 0 &&
           s->count[BISHOP] + s->count[KNIGHT] < 2;
}

// Returns the side's pieces that are attacked and undefended, or threatened.
static uint32_t hanging_set(const SideRecord *s) {
    return ((s->attacked & ~s->defended & s->present) | s->threatened) & 0xFFFF;
}

// Returns the material penalty of the side to move's pieces en prise.
static int threat_penalty(const SideRecord *us) {
    if (set_size(us->threatened) >= 2) return DOUBLE_THREAT;
    uint32_t h = hanging_set(us);
    if (bit_count[h & PIECE_BYTE] >= 2) return DOUBLE_THREAT;
    if ((h & PIECES_NO_KING) && xray_losses(us, h & PIECES_NO_KING)) return DOUBLE_THREAT;
    if (set_size(h) >= 2) return SINGLE_THREAT;
    return 0;
}

// Returns the square of the side's only piece when that piece is a bishop, else 0.
static int lone_bishop_square(const SideRecord *s) {
    if (bit_count[s->present & PIECES_NO_KING] != 1 || s->count[BISHOP] != 1) return 0;
    return slot_record(s, lowest_slot(s->type_set[BISHOP] & 0xFFFF))->square;
}

// Halves the material edge of endings that are hard to win.
static int drawish_scale(int m) {
    const SideRecord *w = &white_side, *b = &black_side;
    int wb = lone_bishop_square(w), bb = lone_bishop_square(b);
    if ((w->count[PAWN] || b->count[PAWN]) && wb && bb && is_light_square(wb) != is_light_square(bb))
        return m / 2;
    // Pieces are the low byte: an extra piece in a pawn slot does not count here.
    int wp = bit_count[w->present & PIECE_BYTE & NO_KING_MASK],
        bp = bit_count[b->present & PIECE_BYTE & NO_KING_MASK];
    if (w->count[PAWN] == 0 && b->count[PAWN] == 0 && w->count[QUEEN] == 0 && b->count[QUEEN] == 0 &&
        wp >= 1 && wp <= 2 && bp >= 1 && bp <= 2 && w->count[ROOK] < 2 && b->count[ROOK] < 2)
        return m / 2;
    return m;
}

// Returns the pin and skewer losses of a side in pawn units times the unit.
static int pin_losses(const SideRecord *s) {
    uint32_t attacked = s->slider_attacked & PIECES_NO_KING;
    if (!attacked) return 0;
    uint32_t lost = xray_losses(s, attacked);
    return lost ? PIN_UNIT * pawn_units(lost) : 0;
}

// Returns the cost of the side's hanging pieces beyond the most valuable one.
static int hanging_cost(const SideRecord *s) {
    uint32_t h = hanging_set(s);
    if (!h) return 0;
    uint32_t rest = h & ~(1u << (lowest_slot(h) - 1));
    return rest ? HANGING_UNIT * set_size(rest) + pawn_units(rest) : 0;
}

// Returns a term as the strong profile weighs it: its weights at the opening or middlegame end
// and at the endgame end, blended by stage_end; the classic evaluation takes every term whole.
static inline int weigh(int term, int index) {
    if (!(search_profile & SP_EVAL_WEIGHTS)) return term;
    int w = strong_weights.middlegame[index] * (4 - stage_end) + strong_weights.endgame[index] * stage_end;
    return term * w / (4 * TERM_WEIGHT_ONE);
}

// Fills the positional terms of the side to move (unclamped, unweighted).
static void positional_terms(const SideRecord *us, const SideRecord *them, int *t) {
    int s = stage_open + stage_middle;
    t[TERM_ATTACKS] = (pawn_units(them->attacked) >> s) - (pawn_units(us->attacked) >> s);
    t[TERM_PLACEMENT] = us->placement - them->placement;
    int pawns_us = pawn_terms(us), pawns_them = pawn_terms(them);
    t[TERM_PAWNS] = pawns_us - pawns_them;
    int pieces_them = piece_terms(them), pieces_us = piece_terms(us);
    t[TERM_PIECES] = pieces_us - pieces_them;
    t[TERM_KING] = stage_end < s ? (king_shelter(us) - king_shelter(them)) * s : 0;
    t[TERM_PINS] = pin_losses(them) - pin_losses(us);
    t[TERM_HANGING] = hanging_cost(them) - hanging_cost(us);
}

// Scores the positional layer, clamped to plus or minus lazy_margin.
static int positional_layer(const SideRecord *us, const SideRecord *them) {
    int t[EVAL_TERMS];
    positional_terms(us, them, t);
    int p = 0;
    for (int i = MATERIAL_TERMS; i < EVAL_TERMS; i++)
        p += weigh(t[i], i);
    if (p > lazy_margin) p = lazy_margin;
    if (p < -lazy_margin) p = -lazy_margin;
    return p;
}

// Fills the material terms of the side to move (unweighted) and its bounds; returns the
// material difference with the lone-king bonuses.
static int material_terms(int *t, int *upper, int *lower, bool counts) {
    const SideRecord *us = side_to_move, *them = opponent;
    int m = us->material - them->material;
    for (int i = 0; i < MATERIAL_TERMS; i++)
        t[i] = 0; // the counts stay 0 unless asked for
    // The material difference is damped in the opening.
    if (stage_open > 0) t[TERM_DAMPING] = (8 - stage_open) * m / 8 - m;
    *upper = 0, *lower = 0;
    // The side to move: lone king, threats, pawn race, bound.
    if (has_king_only(us)) {
        if (lone_king_bonus(them)) m -= LONE_KING_BONUS;
    } else {
        *upper = INFINITE_SCORE;
        t[TERM_THREATS] = -threat_penalty(us);
        if (us->count[PAWN] > 0) {
            if ((us->pawns_6_7 & 0xFFFF) || has_no_pieces(them)) t[TERM_RACE] += pawn_race(us);
        } else if (cannot_win(us)) {
            *upper = 0;
        }
    }
    // The other side, without the threat tests.
    if (has_king_only(them)) {
        if (lone_king_bonus(us)) m += LONE_KING_BONUS;
    } else {
        *lower = -INFINITE_SCORE;
        if (cannot_win(them)) *lower = 0;
        if (them->count[PAWN] > 0 && ((them->pawns_6_7 & 0xFFFF) || has_no_pieces(us)))
            t[TERM_RACE] -= pawn_race(them);
    }
    // The numbers of each kind, which only the strong profile weighs, in pawns.
    if (counts) {
        const int kinds[] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};
        for (int k = 0; k < 5; k++)
            t[TERM_PAWN_COUNT + k] = (us->count[kinds[k]] - them->count[kinds[k]]) * PAWN_VALUE;
    }
    return m;
}

int material_layer() {
    int t[EVAL_TERMS], upper, lower;
    bool tuned = search_profile & SP_EVAL_WEIGHTS;
    int m = material_terms(t, &upper, &lower, tuned);
    for (int i = 0; i < (tuned ? MATERIAL_TERMS : TERM_PAWN_COUNT); i++)
        m += weigh(t[i], i);
    // Drawish endings.
    if (stage_end > stage_open + stage_middle && m < DRAWISH_LIMIT && m > -DRAWISH_LIMIT)
        m = drawish_scale(m);
    // Bounds.
    if (m > upper) m = upper;
    if (m < lower) m = lower;
    return m;
}

int evaluation_terms(int *terms) {
    int upper, lower;
    int m = material_terms(terms, &upper, &lower, true);
    positional_terms(side_to_move, opponent, terms);
    return m;
}

int evaluate(int alpha, int beta) {
    const SideRecord *us = side_to_move, *them = opponent;
    // Counters.
    stat_eval++;
    stat_eval_plies += ply;
    // The material layer.
    int m = material_layer();
    // Lazy exit.
    if (m > beta + lazy_margin) return beta;
    if (m < alpha - lazy_margin) return alpha;
    // Recognised endings.
    if (ending_code != 0) {
        switch (ending_code) {
        case END_KPK:
            return m + kpk_score(us, true) - kpk_score(them, false);
        case END_KBNK:
            return m + kbnk_score(us) - kbnk_score(them);
        case END_KQKR:
            return m + kqkr_score(us) - kqkr_score(them);
        default:
            return m + mating_score();
        }
    }
    // Positional layer.
    stat_evalpos++;
    return m + positional_layer(us, them);
}
