// The search driver: run_search, the iteration loop with its stop rules, the
// root iteration with its aspiration window, and the ponder save and resume.
// The driver, not the node search, calls the thinking display.
#include "search/iterate.h"

#include <cstring>

#include "common/codes.h"
#include "common/log.h"
#include "common/ports.h"
#include "eval/stage.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/alpha_beta.h"
#include "search/budget.h"
#include "search/hash_table.h"
#include "search/ordering.h"
#include "search/search_state.h"
#include "search/statistics.h"

// Tunables of the iteration.
constexpr int ASPIRATION_WINDOW = 64; // a quarter pawn around the previous score
constexpr int FAIL_LOW_STEP = 128;    // each half pawn below the previous score earns one more budget
constexpr int FAIL_LOW_START = 64;    // counted from a quarter pawn on
constexpr int SINGLE_MOVE_DEPTH = 3;  // a single legal move is searched this deep
constexpr int LATE_PERCENT = 75;      // no new iteration after this share of the budget without change
constexpr int EASY_PERCENT = 25;      // nor after this share when the first choice never changed
constexpr int EASY_MIN_DEPTH = 3;

MoveRecord ponder_move;

static long last_now = 0;

// The root list of an interrupted ponder search, relative to list_base.
static MoveRecord saved_root[MOVE_STACK_SIZE];
static int saved_count = 0, saved_cursor = 0, saved_first = 0, saved_ply_flags = 0;
static uint32_t saved_key = 0;
static int saved_game_ply = 0;

// Return the larger and the smaller of two scores.
static inline int max_of(int a, int b) { return a > b ? a : b; }
static inline int min_of(int a, int b) { return a < b ? a : b; }

// Returns the ms used for this move so far, a ponder search's included.
static long now_ms() {
    last_now = clock_left_ms(0) + ponder_credit;
    return last_now;
}

// Shows a root move's score as the new best before a re-search.
static void record_root(int cursor, int depth, int s) {
    ply_first[root_ply] = cursor;
    pv_update(cursor);
    show_thinking(depth, cursor - list_base, s);
}

// Applies the time rule between root moves; true when the iteration ends.
static bool out_of_time() {
    long now = now_ms();
    if (now <= time_limit) return false;
    long factor = 1 + max_of(0, (previous_score - root_alpha + FAIL_LOW_START) / FAIL_LOW_STEP);
    if (now > time_limit * factor) {
        stop_iterating = 1;
        return !(search_flags & SF_PONDERING);
    }
    stop_iterating = 0;
    return false;
}

void root_iteration(int depth) {
    int first = list_base + 1;
    int bound = root_mate_bound;
    while (root_cursor <= list_base + ply_count[root_ply]) {
        int cursor = root_cursor;
        now_ms();
        // Step 1. The most promising remaining move comes to the cursor.
        if (!(move_stack[cursor]->flags & MF_WAS_BEST)) root_select(cursor);
        MoveRecord *m = move_stack[cursor];
        m->flags &= ~MF_WAS_BEST;
        // Step 2. Make it.
        if (!make_move(cursor)) {
            m->flags |= MF_ILLEGAL;
            unmake_move();
        } else {
            // Step 3. Repetition marks in the second iteration.
            if (depth == root_ply + 1) {
                int c = repetition_count(cursor);
                if (c >= 1) m->flags |= MF_REPEAT;
                if (c >= 2) m->flags |= MF_FINAL;
            }
            // Step 4. Search it.
            int child;
            bool is_first = cursor == first;
            if (is_first && (search_options & SO_ASPIRATION) && depth > 2 &&
                previous_score < MATE_THRESHOLD) {
                int lo = max_of(previous_score - ASPIRATION_WINDOW, -INFINITE_SCORE);
                int hi = min_of(previous_score + ASPIRATION_WINDOW, INFINITE_SCORE);
                child = search(depth - 1, -hi, -lo, root_ply);
                int s = -move_stack[child]->score;
                if (search_flags & SF_ABORT) {
                    // The result is discarded below.
                } else if (s <= lo) {
                    record_root(cursor, depth, s);
                    child = search(depth - 1, -s - 1, bound, root_ply);
                } else if (s >= hi) {
                    record_root(cursor, depth, s);
                    if (clock_left_ms(0) > time_limit) search_flags |= SF_ABORT;
                    child = search(depth - 1, -bound - 1, -s, root_ply);
                } else {
                    uint32_t odd_even = depth & 1 ? SO_FIRST_ONLY_ODD : SO_FIRST_ONLY_EVEN;
                    // Strong step: every iteration searches every root move.
                    if (!(ply_flags[root_ply] & PF_BOOK) && (game_flags & GF_SELECTIVE) &&
                        (search_options & odd_even) && !(search_profile & SP_EVERY_ROOT_MOVE))
                        first_move_only = 1;
                }
            } else if (is_first) {
                child = search(depth - 1, -root_beta_first, -root_alpha, root_ply);
            } else {
                child = search(depth - 1, -root_alpha - 1, -root_alpha, 0);
                int s = -move_stack[child]->score;
                if (s > root_alpha && !(search_flags & SF_ABORT)) {
                    record_root(cursor, depth, s);
                    child = search(depth - 1, -bound - 1, -s, root_ply);
                }
            }
            // Step 5. An interrupted move's result is not used.
            if (search_flags & SF_ABORT) {
                unmake_move();
                break;
            }
            int s = take_child_score(child, cursor);
            // Step 6. A new best move goes to the front; the others keep their order.
            if (s > root_alpha || is_first) {
                m->flags |= MF_WAS_BEST;
                pv_update(cursor);
                const MoveRecord *reply = move_stack[child];
                if (reply->flags & MF_NONE)
                    memset(&ponder_move, 0, sizeof ponder_move);
                else
                    ponder_move = *reply;
                int place = cursor - list_base;
                rotate_to_front(cursor, first);
                ply_first[root_ply] = first;
                show_thinking(depth, place, s);
                root_alpha = s;
                if (place != 1) best_changed_depth = depth;
            }
            // Step 7. Unmake; a mate within this depth ends the search.
            unmake_move();
            if (root_alpha >= MATE_THRESHOLD && max_ply > MATE_SCORE + 1 - root_alpha)
                max_ply = MATE_SCORE + 1 - root_alpha;
            if (root_alpha >= bound) {
                stop_iterating = 1;
                break;
            }
        }
        // Step 8. Next move, then the time rule.
        root_cursor = first_move_only ? list_base + ply_count[root_ply] + 1 : cursor + 1;
        if (out_of_time()) break;
    }
}

// Saves the root list of a ponder search so that a ponder hit can resume it.
static void save_root() {
    saved_count = ply_count[ply];
    for (int i = 1; i <= saved_count; i++)
        saved_root[i] = *move_stack[list_base + i];
    saved_cursor = root_cursor - list_base;
    saved_first = ply_first[ply] - list_base;
    saved_ply_flags = ply_flags[ply];
    saved_key = hash_key;
    saved_game_ply = game_ply;
}

bool ponder_saved_here() { return saved_count > 0 && saved_key == hash_key && saved_game_ply == game_ply; }

// Puts the saved root list back at the current ply.
static void restore_root() {
    ply_count[ply] = saved_count;
    for (int i = 1; i <= saved_count; i++)
        *move_stack[list_base + i] = saved_root[i];
    root_cursor = list_base + saved_cursor;
    ply_first[ply] = list_base + saved_first;
    ply_flags[ply] = saved_ply_flags;
    gen_stage[ply] = GS_DONE;
    ply_key[ply] = hash_key;
}

// Tells whether the running search ponders.  Read afresh each time: a UCI "ponderhit" turns
// a running ponder search into the search of the engine's own move.
static inline bool pondering() { return (search_flags & SF_PONDERING) != 0; }

void iterate() {
    bool resuming = search_flags & SF_PONDER_HIT;
    int depth;
    if (resuming) {
        // Step 1. Resume the interrupted ponder iteration where it stopped.
        restore_root();
        if (root_cursor <= list_base + ply_count[ply]) move_stack[root_cursor]->flags |= MF_WAS_BEST;
        depth = saved_depth;
        iteration_depth = saved_depth;
        show_thinking(depth, ply_first[ply] - list_base, move_stack[ply_first[ply]]->score);
    } else {
        // Step 2. Start.
        previous_score = move_stack[ply_first[ply]]->score;
        stop_iterating = 0;
        best_changed_depth = 0;
        depth = ply;
    }
    for (;; depth++) {
        if (!resuming) {
            // Step 3. Iteration start.
            iteration_depth = depth;
            if (depth > DEEPEST_ITERATION || depth > search_limits.depth) break;
            saved_depth = depth;
            root_mate_bound = INFINITE_SCORE - (depth | 1);
            first_move_only = 0;
            if (previous_score >= root_mate_bound) {
                stop_iterating = 1;
                break;
            }
            root_order();
            if (move_stack[ply_first[ply]]->flags & MF_NONE) {
                stop_iterating = 1;
                break;
            }
            if (ply_count[ply] == 1 && depth > SINGLE_MOVE_DEPTH && !pondering()) {
                stop_iterating = 1;
                break;
            }
            root_alpha = -root_mate_bound;
            root_beta_first = root_mate_bound;
            root_cursor = ply_first[ply];
        }
        resuming = false;
        root_iteration(depth);
        // Step 4. Iteration end.
        show_thinking(depth, ply_count[ply], root_alpha);
        if (search_flags & SF_ABORT) break;
        if (!first_move_only) previous_score = root_alpha;
        if (root_alpha <= -MATE_THRESHOLD) {
            stop_iterating = 1;
            break;
        }
        // Step 5. Stop rules between iterations.
        long now = last_now;
        if (now > time_limit) stop_iterating = 1;
        if (100 * now > LATE_PERCENT * time_limit && best_changed_depth < depth) stop_iterating = 1;
        if (100 * now > EASY_PERCENT * time_limit && best_changed_depth == 0 && depth >= easy_depth)
            stop_iterating = 1;
        // A ponder search goes on past its budget until input ends it; the flag marks its result as final.
        if (stop_iterating && !pondering()) {
            if (easy_depth != 0) easy_depth = (depth + 9 * easy_depth + 5) / 10;
            if (easy_depth <= EASY_MIN_DEPTH) easy_depth = EASY_MIN_DEPTH;
            break;
        }
    }
    // Step 6. Finish: a ponder search keeps its root list for a ponder hit.
    if (!pondering()) return;
    if (stop_iterating) {
        search_flags |= SF_PONDER_TIMEOUT;
        if (search_flags & SF_ABORT) ponder_credit /= 2;
    } else {
        search_flags &= ~SF_PONDER_TIMEOUT;
        ponder_interrupted = 1;
    }
    save_root();
}

int prepare_stage() {
    int changed = prepare_evaluation();
    // Scores stored under the old stage weights must not be reused.
    if ((search_options & SO_HASH) && changed) hash_mark_empty();
    return changed;
}

// Tells whether a root move is one of the root choices.
static bool chosen(const MoveRecord *m) {
    uint32_t code = root_choice_of(m);
    for (int i = 0; i < root_choice_count; i++)
        if (root_choices[i] == code) return true;
    return false;
}

// Keeps only the root moves that the root choices name, in their order; a list of choices
// that names none of them leaves the list whole.
static void keep_root_choices() {
    int base = list_base, kept = 0;
    for (int i = 1; i <= ply_count[ply]; i++)
        if (!(move_stack[base + i]->flags & MF_NONE) && chosen(move_stack[base + i])) kept++;
    if (kept == 0) return;
    int n = 0;
    for (int i = 1; i <= ply_count[ply]; i++)
        if (!(move_stack[base + i]->flags & MF_NONE) && chosen(move_stack[base + i]))
            *move_stack[base + ++n] = *move_stack[base + i];
    ply_count[ply] = n;
    if (n == 1) ply_flags[ply] |= PF_SINGLE;
}

int run_search() {
    // Start the run.
    search_flags &= ~SF_ABORT;
    search_flags |= SF_SEARCHING;
    root_ply = ply;
    clear_search_counters();
    int stage_changed = 0;
    // A fresh search clears the ordering tables and builds the root list.
    if ((search_flags & SF_PONDER_HIT) && !ponder_saved_here()) search_flags &= ~SF_PONDER_HIT;
    if (!(search_flags & SF_PONDER_HIT)) {
        clear_ordering();
        log_print("Clearing history.");
        stage_changed = prepare_stage();
        if ((game_flags & GF_SELECTIVE) && stage_open + stage_middle != 0 && ending_code == 0)
            search_options |= SO_NULL_MOVE;
        else
            search_options &= ~SO_NULL_MOVE;
        iteration_depth = ply;
        max_ply = MAX_SEARCH_PLY;
        clear_node_counters();
        if (root_choice_count == 0) {
            generate_moves(SELECT_ALL, 1);
        } else {
            // The book's list would hide the moves asked for.
            uint32_t book = game_flags & GF_BOOK;
            game_flags &= ~GF_BOOK;
            generate_moves(SELECT_ALL, 1);
            game_flags |= book;
            keep_root_choices();
        }
        // The last search's variation belongs to another position: it is neither shown nor followed.
        memset(pv_table, 0, sizeof pv_table);
        show_thinking(ply, 0, 0);
    }
    // The budget, then the iterations.
    time_budget(stage_changed);
    iterate();
    // Finish.
    root_ply = ply;
    search_flags &= ~SF_SEARCHING;
    search_report();
    return ply_first[ply];
}
