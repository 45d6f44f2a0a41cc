// The node search below the root, and the internal iterative deepening search.
#include "search/alpha_beta.h"

#include "common/assert.h"
#include "common/codes.h"
#include "eval/evaluate.h"
#include "eval/geometry.h"
#include "position/board.h"
#include "position/invariants.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/clock.h"
#include "search/hash_table.h"
#include "search/ordering.h"
#include "search/quiesce.h"
#include "search/search_state.h"
#include "search/statistics.h"

// Tunables of the node search.
constexpr int USABLE_DEPTH_GAP = 4;       // an entry this much too shallow still gives its move
constexpr int RAZOR_DEPTH = 3;            // razoring below this depth
constexpr int RAZOR_ALPHA_FLOOR = -27901; // no razoring against mate-like windows
constexpr int RAZOR_MARGIN = 832;         // a minor piece below alpha
constexpr int NULL_REDUCTION = 3;
constexpr int IID_MIN_DEPTH = 4; // deeper nodes without a move hint search first IID_REDUCTION less
constexpr int IID_REDUCTION = 4;
constexpr int LMR_MIN_QUIET = 3; // quiet moves searched before reductions start
constexpr int LMR3_DEPTH = 4, LMR3_MOVES = 20, LMR3_HISTORY = 16;
constexpr int LMR2_DEPTH = 3, LMR2_MOVES = 12, LMR2_HISTORY = 33;
constexpr int LMR1_DEPTH = 2, LMR1_MOVES = 4, LMR1_HISTORY = 66;

// Tunables of the strong profile's steps.

// A node this shallow stands on its evaluation when that lies this much a ply above beta.
constexpr int STATIC_NULL_DEPTH = 6;
constexpr int STATIC_NULL_MARGIN = 208; // 0.8 pawn
// Quiet moves this near the leaves need the evaluation plus a pawn and 3/4 pawn a ply to reach alpha.
constexpr int FUTILITY_DEPTH = 5;
constexpr int FUTILITY_BASE = 256;
constexpr int FUTILITY_STEP = 192;
// This near the leaves only the first LMP_BASE + depth * depth quiet moves are searched.
constexpr int LMP_DEPTH = 4;
constexpr int LMP_BASE = 3;
// The reduction table: REDUCTION_BASE + ln(depth) ln(move number) / REDUCTION_DIVISOR, rounded
// down; one less for a history percentage this good, one more for one this poor.
constexpr double REDUCTION_BASE = 0.75;
constexpr double REDUCTION_DIVISOR = 2.25;
constexpr unsigned REDUCTION_GOOD_HISTORY = 66;
constexpr unsigned REDUCTION_POOR_HISTORY = 16;
// This near the leaves a capture may lose a pawn a ply on its square, a quiet move a quarter
// pawn a ply squared.
constexpr int SEE_DEPTH = 6;
constexpr int SEE_CAPTURE_MARGIN = 256;
constexpr int SEE_QUIET_MARGIN = 64;
// The null-move search goes a ply less for every NULL_DEPTH_STEP plies of depth and for every
// pawn the evaluation stands above beta, at most NULL_MARGIN_MOST of those.
constexpr int NULL_DEPTH_STEP = 4;
constexpr int NULL_MARGIN_STEP = 256;
constexpr int NULL_MARGIN_MOST = 2;

// Return the larger and the smaller of two scores.
static inline int max_of(int a, int b) { return a > b ? a : b; }
static inline int min_of(int a, int b) { return a < b ? a : b; }

// Tells whether a move is quiet for the reductions (no capture, check or promotion).
static inline bool quiet_move(const MoveRecord *m) {
    return m->captured == 0 && !(m->flags & (MF_CHECK | MF_PROMO));
}

// Returns the natural logarithm of x >= 1, for the tables built at compile time.
static constexpr double log_of(double x) {
    // ln x = 2 atanh(y) with y = (x - 1) / (x + 1), whose series converges for every x >= 1.
    double y = (x - 1) / (x + 1), y2 = y * y, term = y, sum = 0;
    for (int k = 1; k < 400; k += 2) {
        sum += term / k;
        term *= y2;
    }
    return 2 * sum;
}

// The logarithms of 0..63 (0 unused), each series summed once: summed for every table entry,
// the work passes the step limit of some compilers' constant evaluation.
struct LogTable {
    double of[REDUCTION_MOVES > REDUCTION_DEPTHS ? REDUCTION_MOVES : REDUCTION_DEPTHS];
};

static constexpr LogTable make_logs() {
    LogTable t{};
    for (int x = 1; x < (int)(sizeof t.of / sizeof t.of[0]); x++)
        t.of[x] = log_of(x);
    return t;
}

// Builds the reductions by depth and move number: they grow with the logarithm of both.
static constexpr ReductionTable make_reductions() {
    constexpr LogTable logs = make_logs();
    ReductionTable t{};
    for (int d = 1; d < REDUCTION_DEPTHS; d++)
        for (int n = 1; n < REDUCTION_MOVES; n++)
            t.r[d][n] = (int)(REDUCTION_BASE + logs.of[d] * logs.of[n] / REDUCTION_DIVISOR);
    return t;
}

constexpr ReductionTable reductions = make_reductions();

int table_reduction(int depth, int move_number, unsigned history, bool on_pv, bool killer) {
    int r = reductions.r[depth < REDUCTION_DEPTHS ? depth : REDUCTION_DEPTHS - 1]
                        [move_number < REDUCTION_MOVES ? move_number : REDUCTION_MOVES - 1];
    // Less on the variation, for killers and for moves that often cut; more for those that never do.
    if (on_pv) r--;
    if (killer) r--;
    if (history >= REDUCTION_GOOD_HISTORY)
        r--;
    else if (history < REDUCTION_POOR_HISTORY)
        r++;
    if (r > depth - 1) r = depth - 1;
    return r > 0 ? r : 0;
}

// Tells whether the move just made loses more on its square than the strong profile allows
// at this depth: a pawn a ply for a capture, a quarter pawn a ply squared for a quiet move.
static bool losing_move(int index, int depth) {
    const MoveRecord *m = move_stack[index];
    if (m->captured && piece_table[m->captured]->value >= piece_table[m->piece]->value) return false;
    int allowed = m->captured ? SEE_CAPTURE_MARGIN * depth : SEE_QUIET_MARGIN * depth * depth;
    return !exchange_at_least(index, -allowed);
}

// Returns the depth of the strong profile's null-move search: the more the deeper the node
// and the further its evaluation stands above beta.
static int null_child_depth(int depth, int above_beta) {
    int margin_plies = above_beta / NULL_MARGIN_STEP;
    if (margin_plies > NULL_MARGIN_MOST) margin_plies = NULL_MARGIN_MOST;
    return max_of(depth - NULL_REDUCTION - depth / NULL_DEPTH_STEP - margin_plies, 0);
}

// Tells whether the previous move earns the node one more ply.
static int extension(bool in_check) {
    if (ply <= 1) return 0;
    const MoveRecord *prev = ply_move[ply - 1];
    if (!prev || (prev->flags & MF_NONE) || prev->captured || prev->piece == 0) return 0;
    int type = piece_table[prev->piece]->code & TYPE_MASK;
    if (in_check && type == QUEEN && side_to_move->attacks[prev->to] == 0) return 1;
    if (type == PAWN) {
        bool seventh = relative_rank(opponent, prev->to) == 7;
        if (seventh && (side_to_move->attacks[prev->to] == 0 || opponent->attacks[prev->to] != 0)) return 1;
    }
    return 0;
}

// Tells whether two squares share a rank, a file or a diagonal.
static inline bool aligned(int a, int b) {
    int rows = a / 10 - b / 10, files = a % 10 - b % 10;
    return rows == 0 || files == 0 || rows == files || rows == -files;
}

bool may_give_check(const MoveRecord *m) {
    if (m->flags & (MF_CASTLE | MF_EN_PASSANT | MF_PROMO)) return true;
    int k = king_record(opponent)->square, from = m->from, to = m->to;
    // A piece stepping off a line between an own slider and the king.
    if (aligned(from, k) && (side_to_move->attacks[from] & side_to_move->sliders)) return true;
    int rows = to / 10 - k / 10, files = to % 10 - k % 10;
    rows = rows < 0 ? -rows : rows;
    files = files < 0 ? -files : files;
    switch (piece_table[m->piece]->code & TYPE_MASK) {
    case KNIGHT:
        return rows * files == 2;
    case PAWN:
        return to + side_to_move->forward - 1 == k || to + side_to_move->forward + 1 == k;
    case BISHOP:
        return rows == files;
    case ROOK:
        return rows == 0 || files == 0;
    case QUEEN:
        return rows == files || rows == 0 || files == 0;
    default:
        return false;
    }
}

// Picks and makes moves from the node's list until one is legal; returns its index (made) or 0.
static int make_first_legal(int base, int pv_code, int hint) {
    int t = pick_move(base + 1, pv_code, hint);
    while (t && !make_move(t)) {
        move_stack[t]->flags |= MF_ILLEGAL;
        unmake_move();
        t = pick_move(t + 1, pv_code, hint);
    }
    return t;
}

// Tells whether a move code is one of the killers of this ply or of two plies up.
static inline bool is_killer(uint32_t code) {
    return code == killers[ply][0] || code == killers[ply][1] || code == killers[ply - 2][0] ||
           code == killers[ply - 2][1];
}

int search(int depth, int alpha, int beta, int pv_ply) {
    // Step 1. Depth used up: the quiescence search takes over.
    if (depth <= 0) return quiesce(0, alpha, beta, pv_ply);

    // Step 2. Enter the node.
    stat_width_nodes++;
    ply_up();
    flip_side(+1);
    int base = list_base;
    ply_first[ply] = base + 1;
    int best = ply - MATE_SCORE, best_move = 0;
    uint32_t flags = 0;
    long nodes_before = stat_srch;
    int pv_code = pv_ply ? pv_move_for(pv_ply) : 0;
    pv_update(0);
    int hint = 0, hash_move = 0, alpha_orig = alpha;
    bool in_check = false, have_eval = false;
    int ext = 0, f = 0; // f: the node's static evaluation once have_eval is set

    // Step 3. Abort test.
    abort_test();

    // Step 4. Leaf: aborted, too deep, or the move stack nearly full.
    if ((search_flags & SF_ABORT) || ply >= max_ply || base >= STACK_RESERVE) {
        best = evaluate(ply - MATE_SCORE, beta);
        goto result;
    }

    // Step 5. Draw by repetition or reversible plies.
    if (is_repetition()) {
        best = 0;
        goto result;
    }

    // Step 6. Hash probe.
    {
        stat_probes++;
        int hd, hs, hb, hp, ht;
        if (hash_probe(1, &hd, &hs, &hb, &hp, &ht)) {
            stat_hits++;
            bool move_usable = true;
            if (hd >= depth) {
                stat_good++;
                // A variation node goes on searching even when the entry decides it.
                if (hash_narrow(hs, hb, &alpha, &best, &beta) && !pv_ply) goto result;
            } else if (hd >= depth - USABLE_DEPTH_GAP) {
                stat_usable++;
            } else {
                stat_worthless++;
                move_usable = false;
            }
            if (move_usable && hp) {
                int code = move_code(piece_table[hp]->square, ht);
                if (code != pv_code) {
                    hash_move = code;
                    if (hd >= depth) hint = code;
                }
            }
        }
        alpha_orig = alpha;
    }

    // Step 7. Check, check set and extensions.
    fill_check_set();
    in_check = king_attacked(side_to_move);
    ext = extension(in_check);
    // Strong step: every check earns the ply back, so that forcing lines are seen to their end.
    if ((search_profile & SP_CHECK_EXTENSION) && in_check) ext = 1;

    // Strong step: a node far above beta near the leaves stands on its static evaluation.
    if ((search_profile & SP_STATIC_NULL) && !pv_ply && !in_check && !ext && depth <= STATIC_NULL_DEPTH &&
        beta < MATE_THRESHOLD && (side_to_move->present & PIECES_NO_KING)) {
        f = evaluate(-INFINITE_SCORE, INFINITE_SCORE);
        have_eval = true;
        if (f - STATIC_NULL_MARGIN * depth >= beta) {
            best = f;
            goto result;
        }
    }

    // Step 8. Razoring and null move.
    if (!pv_ply && !hint && !ext && !in_check && (search_options & SO_NULL_MOVE) && side_to_move->sliders) {
        if (depth < RAZOR_DEPTH && alpha > RAZOR_ALPHA_FLOOR) {
            f = evaluate(-INFINITE_SCORE, INFINITE_SCORE);
            have_eval = true;
            if (f <= alpha - RAZOR_MARGIN) {
                ply_down();
                flip_side(-1);
                int q = quiesce(0, alpha, beta, 0);
                if (move_stack[q]->score <= alpha) {
                    move_stack[q]->score = alpha;
                    return q;
                }
                ply_up();
                flip_side(+1);
                ply_first[ply] = list_base + 1;
            }
        }
        const MoveRecord *prev = ply > 1 ? ply_move[ply - 1] : nullptr;
        if (side_to_move->threatened == 0 && prev && !(prev->flags & MF_NONE)) {
            if (!have_eval) f = evaluate(-INFINITE_SCORE, INFINITE_SCORE);
            if (f >= beta) {
                start_list();
                add_move(0, 0, MF_NONE);
                int null_slot = list_base + 1;
                stat_null_tries++;
                make_move(null_slot);
                int null_depth = search_profile & SP_NULL_DEPTH ? null_child_depth(depth, f - beta)
                                                                : max_of(depth - NULL_REDUCTION, 0);
                int s = take_child_score(search(null_depth, -beta, 1 - beta, 0), null_slot);
                unmake_move();
                if (s >= beta) {
                    best = beta;
                    flags = MF_NONE;
                    ply_first[ply] = null_slot;
                    pv_update(0);
                    stat_null_cuts++;
                    goto result;
                }
                best = max_of(best, s);
                alpha = max_of(alpha, best);
            }
        }
    }

    // Step 9. Generate all moves; internal iterative deepening finds a first move.
    ply_first[ply] = generate_moves(SELECT_ALL, 1);
    stat_gen_nodes++;
    stat_list_moves += ply_count[ply];
    if (!hint) hint = hash_move;
    if (!pv_code && !hint && depth > IID_MIN_DEPTH) {
        hint = iid_search(base, depth - IID_REDUCTION, alpha, beta);
        if (!hint && !in_check) {
            best = 0;
            flags = MF_NONE;
            goto result;
        }
    }

    {
        // Strong steps: whether quiet moves near the leaves are searched at all.
        bool futile = false;
        int late_move_limit = 0;
        if ((search_profile & (SP_FUTILITY | SP_LMP)) && !pv_ply && !in_check && !ext) {
            if ((search_profile & SP_FUTILITY) && depth <= FUTILITY_DEPTH && alpha > -MATE_THRESHOLD) {
                if (!have_eval) f = evaluate(-INFINITE_SCORE, INFINITE_SCORE);
                have_eval = true;
                futile = f + FUTILITY_BASE + FUTILITY_STEP * depth <= alpha;
            }
            if ((search_profile & SP_LMP) && depth <= LMP_DEPTH) late_move_limit = LMP_BASE + depth * depth;
        }
        bool exchange_floor =
            (search_profile & SP_SEE_PRUNING) && !pv_ply && !in_check && !ext && depth <= SEE_DEPTH;

        // Step 10. The first legal move gets the full window and follows the variation.
        int t = make_first_legal(base, pv_code, hint);
        int i = 0, j = 0, last_winner = 0;
        int tried[MAX_TRIED_QUIETS], tried_count = 0; // the quiet moves searched, for the strong history
        if (t) {
            best = take_child_score(search(depth - 1 + ext, -beta, -alpha, pv_ply), t);
            flags = move_stack[t]->flags;
            best_move = t;
            ply_first[ply] = t;
            pv_update(t);
            unmake_move();
            stat_moves_searched++;
            i = j = 1;
            // Strong step: a first move that cuts is remembered as well.
            if (search_profile & SP_HISTORY) {
                if (best >= beta) {
                    quiet_history_update(t, depth, tried, 0);
                    killer_update(t);
                } else if (quiet_move(move_stack[t])) {
                    tried[tried_count++] = t;
                }
            }

            // Step 11. The remaining moves with null windows and reductions.
            for (;;) {
                alpha = max_of(alpha, best);
                if (alpha >= beta) break;
                t = pick_move(t + 1, 0, 0);
                if (!t) break;
                MoveRecord *m = move_stack[t];
                // Strong steps: quiet moves near the leaves that cannot reach alpha, or that come late, are
                // not even made; checks are.
                if ((futile || (late_move_limit && j > late_move_limit)) && m->captured == 0 &&
                    !may_give_check(m))
                    continue;
                if (!make_move(t)) {
                    m->flags |= MF_ILLEGAL;
                    unmake_move();
                    continue;
                }
                bool quiet = quiet_move(m);
                // Strong step: near the leaves, moves that lose material on their square are not searched.
                if (exchange_floor && !(m->flags & (MF_CHECK | MF_PROMO)) && losing_move(t, depth)) {
                    unmake_move();
                    continue;
                }
                stat_late_moves++;
                int r = 0;
                if (!in_check && !ext && quiet) {
                    stat_lmr_q++;
                    if (depth > 1) {
                        stat_lmr_d++;
                        unsigned h = history_percent(m->from, m->to);
                        if (search_profile & SP_LMR_TABLE) {
                            r = table_reduction(depth, i + 1, h, pv_ply != 0,
                                                is_killer((uint32_t)move_code_at(t)));
                        } else if (j >= LMR_MIN_QUIET) {
                            if (depth >= LMR3_DEPTH && i >= LMR3_MOVES && h < (unsigned)LMR3_HISTORY)
                                r = 3;
                            else if (depth >= LMR2_DEPTH && i >= LMR2_MOVES && h < (unsigned)LMR2_HISTORY)
                                r = 2;
                            else if (depth >= LMR1_DEPTH && i >= LMR1_MOVES && h < (unsigned)LMR1_HISTORY)
                                r = 1;
                        }
                    }
                }
                bool finished = false, reduced_failed_high = false;
                if (r > 0) {
                    if (!(search_profile & SP_LMR_TABLE) && is_killer((uint32_t)move_code_at(t))) {
                        stat_lmr_killer++;
                    } else {
                        stat_lmr_reduced++;
                        if (r == 1)
                            stat_lmr_by1++;
                        else if (r == 2)
                            stat_lmr_by2++;
                        else
                            stat_lmr_by3++;
                        int reduced = take_child_score(search(depth - r - 1, -alpha - 1, -alpha, 0), t);
                        if (reduced <= best) {
                            finished = true;
                        } else {
                            stat_lmr_fail_sum += depth * (i + 1);
                            stat_lmr_fail_weight += depth;
                            reduced_failed_high = true;
                        }
                    }
                }
                if (!finished) {
                    int s = take_child_score(search(depth - 1 + ext, -alpha - 1, -alpha, 0), t);
                    if (s > best) {
                        stat_best_pos_sum += depth * (i + 1);
                        stat_best_pos_weight += depth;
                        if (reduced_failed_high) last_winner = i + 1;
                        if (s >= beta) {
                            history_update(t, depth + i);
                            killer_update(t);
                            if (search_profile & SP_HISTORY)
                                quiet_history_update(t, depth, tried, tried_count);
                        }
                        if (alpha < s && s < beta) {
                            ply_first[ply] = t;
                            pv_update(t);
                            s = take_child_score(search(depth - 1 + ext, -beta, -s, ply), t);
                        }
                        flags = m->flags;
                        best = s;
                        best_move = t;
                        ply_first[ply] = t;
                        pv_update(t);
                    }
                }
                i++;
                stat_moves_searched++;
                if (quiet) j++;
                if (quiet && tried_count < MAX_TRIED_QUIETS) tried[tried_count++] = t;
                unmake_move();
            }
        }

        // Step 12. Where the last reduced move that won stood.
        if (last_winner) {
            stat_lmr_last_sum += depth * last_winner;
            stat_lmr_last_weight += depth;
        }

        // Step 13. No legal move: mated in check, else stalemate.
        if (i == 0) {
            flags = MF_NONE;
            if (best <= ply - MATE_SCORE && !in_check) best = 0;
        }

        // Step 14. Remember the result.
        if (best_move && !(search_flags & SF_ABORT)) {
            node_count_update(depth, best_move, alpha_orig, min_of(beta, best), beta,
                              stat_srch - nodes_before);
            const MoveRecord *b = move_stack[best_move];
            hash_store(depth, alpha_orig, best, beta, b->piece, b->to);
        }
    }

result:
    // Step 15. The result record.
    {
        int index = ply_first[ply];
        MoveRecord *rec = move_stack[index];
        rec->score = min_of(beta, best);
        rec->flags = flags;
        ply_down();
        flip_side(-1);
        ZORNET_ASSERT(position_is_ok_sampled());
        return index;
    }
}

int iid_search(int base, int d, int alpha, int beta) {
    // The table may narrow the window and give a first move.
    int best = ply - MATE_SCORE, best_move = 0, hint = 0, alpha_in = alpha;
    long nodes_before = stat_srch;
    int piece = 0, to = 0;
    if (hash_probe_bounds(d, &alpha, &best, &beta, &piece, &to) && piece)
        hint = move_code(piece_table[piece]->square, to);
    // The first legal move gets the full window.
    int t = make_first_legal(base, 0, hint);
    if (!t) return 0;
    best = take_child_score(search(d - 1, -beta, -alpha, 0), t);
    best_move = t;
    ply_first[ply] = t;
    pv_update(t);
    unmake_move();
    // The others with null windows, re-searched when they win.
    for (;;) {
        alpha = max_of(alpha, best);
        if (alpha >= beta) break;
        t = pick_move(t + 1, 0, 0);
        if (!t) break;
        if (!make_move(t)) {
            move_stack[t]->flags |= MF_ILLEGAL;
            unmake_move();
            continue;
        }
        int s = take_child_score(search(d - 1, -alpha - 1, -alpha, 0), t);
        if (s > best) {
            if (alpha < s && s < beta) {
                ply_first[ply] = t;
                pv_update(t);
                s = take_child_score(search(d - 1, -beta, -s, ply), t);
            }
            best = s;
            best_move = t;
            ply_first[ply] = t;
            pv_update(t);
        }
        unmake_move();
    }
    // Credit the move; nothing goes to the table.
    if (!(search_flags & SF_ABORT))
        node_count_update(d, best_move, alpha_in, min_of(beta, best), beta, stat_srch - nodes_before);
    return move_code_at(best_move);
}
