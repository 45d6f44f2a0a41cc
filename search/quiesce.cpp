// Quiescence search: stand pat, captures that do not lose material,
// promotions, and quiet checks that may only go on while the checks continue.
#include "search/quiesce.h"

#include "common/assert.h"
#include "common/codes.h"
#include "eval/evaluate.h"
#include "position/board.h"
#include "position/invariants.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/clock.h"
#include "search/hash_table.h"
#include "search/ordering.h"
#include "search/search_state.h"
#include "search/statistics.h"

// Below this quiescence depth only heavy-piece checks on a back-rank king are tried.
constexpr int QUIET_CHECK_DEPTH = -4;
// The strong profile's delta pruning: a capture must be able to reach alpha with this to spare.
constexpr int DELTA_MARGIN = 256;

// Tells whether a record is a real move that takes a piece.
static inline bool is_capture(const MoveRecord *m) { return m->captured != 0 && !(m->flags & MF_NONE); }

// Tells whether the opponent's king stands on its first rank with its front square covered.
static bool back_rank_king() {
    int k = king_record(opponent)->square;
    if (k == 0 || relative_rank(opponent, k) != 1) return false;
    int front = k + opponent->forward;
    return side_to_move->attacks[front] != 0 || board[front] == (opponent->colour | PAWN);
}

// Chooses the quiet checks the node may try: the check-sequence rule.
static uint32_t quiet_check_select(int qdepth) {
    // Strong step: only the first quiescence level tries quiet checks.
    if ((search_profile & SP_QUIET_CHECKS) && qdepth < 0) return 0;
    uint32_t select = qdepth > QUIET_CHECK_DEPTH ? SELECT_CHECKS : back_rank_king() ? SELECT_HEAVY_CHECKS : 0;
    for (int n = ply - 1, k = qdepth + 1; select != 0 && k <= 0 && n > root_ply; n -= 2, k += 2)
        select = check_set[n] ? select & ~check_set[n] : 0;
    return select;
}

int quiesce(int qdepth, int alpha, int beta, int pv_ply) {
    // Step 1. Enter the node.
    ply_up();
    flip_side(+1);
    int base = list_base;
    ply_first[ply] = base + 1;
    int best = -INFINITE_SCORE, best_move = 0, cursor = base;
    uint32_t flags = 0;
    int alpha_orig = alpha;
    long nodes_before = stat_srch;
    pv_update(0);
    // Step 2. Abort test.
    abort_test();
    // Step 3. Leaf and draw.
    if ((search_flags & SF_ABORT) || ply >= max_ply || base >= STACK_RESERVE) {
        best = evaluate(alpha, beta);
        goto result;
    }
    if (is_repetition()) {
        best = 0;
        goto result;
    }
    // Step 4. The table, first quiescence level only.
    if (qdepth == 0) {
        int piece, to;
        if (hash_probe_bounds(0, &alpha, &best, &beta, &piece, &to)) goto result;
        alpha_orig = alpha;
    }
    {
        // Step 5. Check set and the variation move.
        fill_check_set();
        bool in_check = king_attacked(side_to_move);
        int pv_code = pv_ply ? pv_move_for(pv_ply) : 0;
        int on_pv = pv_ply;
        uint32_t select = SELECT_ALL;
        // Step 6. Moves to search.
        if (in_check) {
            best = ply - MATE_SCORE;
            if (best < beta) generate_moves(SELECT_ALL, pv_ply != 0);
        } else {
            best = evaluate(alpha, beta);
            if (best < beta) {
                select = quiet_check_select(qdepth);
                generate_moves(select, pv_ply != 0);
            }
        }
        // Step 7. The moves.
        for (;;) {
            if (best > alpha) alpha = best;
            if (alpha >= beta) break;
            int t = pick_qmove(cursor + 1, pv_code);
            if (t == 0) break;
            cursor = t;
            MoveRecord *m = move_stack[t];
            if (!make_move(t)) {
                m->flags |= MF_ILLEGAL;
                unmake_move();
                on_pv = 0;
                continue;
            }
            bool search_it = select == SELECT_ALL || king_attacked(opponent);
            if (!search_it) search_it = (m->flags & (MF_PROMO | MF_EN_PASSANT)) != 0;
            // Strong step: a capture that leaves the score below alpha even with a margin is not searched.
            bool hopeless = (search_profile & SP_DELTA) && is_capture(m) &&
                            best + piece_table[m->captured]->value + DELTA_MARGIN <= alpha;
            if (!search_it && !hopeless) search_it = is_capture(m) && exchange_prune(t) == 0;
            if (search_it) {
                int s = take_child_score(quiesce(qdepth - 1, -beta, -alpha, on_pv), t);
                if (s > best) {
                    best = s;
                    flags = m->flags;
                    best_move = t;
                    ply_first[ply] = t;
                    pv_update(t);
                }
            }
            unmake_move();
            on_pv = 0;
        }
        // Step 8. Remember the result, first quiescence level only.
        if (qdepth == 0 && best_move && !(search_flags & SF_ABORT)) {
            int clamped = best < beta ? best : beta;
            node_count_update(0, best_move, alpha_orig, clamped, beta, stat_srch - nodes_before);
            const MoveRecord *b = move_stack[best_move];
            hash_store(0, alpha_orig, best, beta, b->piece, b->to);
        }
    }
result:
    // Step 9. The result record.
    {
        MoveRecord *rec = move_stack[ply_first[ply]];
        rec->score = best < beta ? best : beta;
        rec->flags = flags;
        if (!best_move) {
            rec->flags |= MF_NONE;
            rec->piece = rec->from = rec->to = rec->captured = 0;
        }
        if (qdepth == 0) stat_quies += stat_srch - nodes_before;
        int index = ply_first[ply];
        ply_down();
        flip_side(-1);
        ZORNET_ASSERT(position_is_ok_sampled());
        return index;
    }
}

int exchange_prune(int index) {
    const MoveRecord *m = move_stack[index];
    int to = m->to;
    uint32_t a = opponent->attacks[to] & 0xFFFF;
    // No recapture, or a victim worth at least the capturer.
    if (a == 0) return 0;
    const PieceRecord *mover = piece_table[m->piece], *victim = piece_table[m->captured];
    if (victim->value >= mover->value) return 0;
    // Quick losing tests on the attack sets.
    uint32_t plain = a & ~opponent->slider_attacked;
    bool defended = side_to_move->attacks[to] != 0;
    if (!defended && plain) return 1;
    if (defended && (side_to_move->threatened & piece_bit(m->piece)) && (plain & (uint32_t)mover->mask))
        return 1;
    // The exchange search decides.
    int c = side_to_move->material - opponent->material - victim->value;
    int r = -exchange(to, -c, 1 - c);
    return r < c ? 1 : 0;
}

// Returns the balance, from the mover's side, before the move just made took anything.
static int balance_before(const MoveRecord *m) {
    int victim = m->captured ? piece_table[m->captured]->value : 0;
    return side_to_move->material - opponent->material - victim;
}

int exchange_gain(int index) {
    const MoveRecord *m = move_stack[index];
    int c = balance_before(m);
    return -exchange(m->to, -INFINITE_SCORE, INFINITE_SCORE) - c;
}

bool exchange_at_least(int index, int threshold) {
    const MoveRecord *m = move_stack[index];
    int c = balance_before(m);
    // A piece that cannot be taken keeps what it took.
    if (opponent->attacks[m->to] == 0) return side_to_move->material - opponent->material - c >= threshold;
    int v = c + threshold;
    return -exchange(m->to, -v, 1 - v) >= v;
}

int exchange(int square, int alpha, int beta) {
    // Enter the ply.
    ply_up();
    flip_side(+1);
    ply_first[ply] = list_base + 1;
    int stand = side_to_move->material - opponent->material;
    int result = stand;
    // The recaptures on the square.
    if (stand < beta && ply < max_ply && list_base < STACK_RESERVE) {
        generate_recaptures(square);
        int cursor = list_base;
        for (;;) {
            if (result > alpha) alpha = result;
            if (alpha >= beta) break;
            int t = pick_qmove(cursor + 1, 0);
            if (t == 0) break;
            cursor = t;
            const MoveRecord *m = move_stack[t];
            if ((m->flags & MF_NONE) || m->to != square || m->captured == 0) continue;
            int victim_value = piece_table[m->captured]->value;
            if (!(m->flags & MF_PROMO) && victim_value + stand <= alpha) continue;
            if (make_move(t)) {
                int d;
                if (opponent->attacks[square] == 0) {
                    d = side_to_move->material - opponent->material;
                } else {
                    d = victim_value - piece_table[m->piece]->value + stand;
                    if (d < beta) d = -exchange(square, -beta, -alpha);
                }
                if (d > result) result = d;
            }
            unmake_move();
        }
    }
    // Leave the ply.
    ply_down();
    flip_side(-1);
    return result;
}

int pick_qmove(int index, int pv_code) {
    // More stages when the list is used up.
    int last = list_base + ply_count[ply];
    while (index > last) {
        if (!generate_stage()) break;
        last = list_base + ply_count[ply];
    }
    // The variation move comes first, the others keep their order.
    if (index < last && pv_code != 0 && move_code_at(index) != pv_code) {
        for (int i = index + 1; i <= last; i++) {
            if (move_code_at(i) != pv_code) continue;
            rotate_to_front(i, index);
            break;
        }
    }
    return index <= last ? index : 0;
}
