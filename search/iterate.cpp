// The search driver: run_search, the iteration loop with its stop rules, the
// root iteration with its aspiration window (or, with several lines, its search
// for the N best root moves), and the ponder save and resume.  The driver, not
// the node search, calls the thinking display.
#include "search/iterate.h"

#include <cstring>

#include "common/codes.h"
#include "common/log.h"
#include "common/ports.h"
#include "eval/stage.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/alpha_beta.h"
#include "search/best_lines.h"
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

// Tells whether the search keeps several lines.
static inline bool several_lines() { return lines_wanted > 1; }

// Several lines, step 4: a full window until the lines are full, then a null window at the
// last line's score, and a full window again for a move that beats it.  The full windows
// are the widest, so that a line that loses to a mate shows its distance.
static int search_for_line(int cursor, int depth) {
    if (!lines_full()) {
        follow_line(move_stack[cursor]);
        return search(depth - 1, -INFINITE_SCORE, INFINITE_SCORE, root_ply);
    }
    int floor = lines_floor();
    int child = search(depth - 1, -floor - 1, -floor, 0);
    if (-move_stack[child]->score > floor && !(search_flags & SF_ABORT)) {
        pv_update(cursor); // the full search follows what the null window found
        child = search(depth - 1, -INFINITE_SCORE, INFINITE_SCORE, root_ply);
    }
    return child;
}

// Copies a child's result record as the ponder move (all zero when the child had no move).
static void take_ponder_move(const MoveRecord *reply) {
    if (reply->flags & MF_NONE)
        memset(&ponder_move, 0, sizeof ponder_move);
    else
        ponder_move = *reply;
}

// Several lines, step 6: a move with a place among the lines takes the same place in the
// root list, the moves below it moving down one; a line pushed out loses its mark.  The
// first line is the best move, as the time rules and the ponder move read it.
static void enter_line(int cursor, int first, int depth, int s, int child) {
    int place = line_place(s);
    if (place < 0) return;
    MoveRecord *m = move_stack[cursor];
    m->flags |= MF_WAS_BEST;
    pv_update(cursor);
    if (insert_line(place, m, move_stack[child], s)) move_stack[first + lines_wanted]->flags &= ~MF_WAS_BEST;
    rotate_to_front(cursor, first + place);
    ply_first[root_ply] = first;
    if (place == 0) {
        take_ponder_move(move_stack[child]);
        root_alpha = s;
        if (cursor != first) best_changed_depth = depth;
    }
}

// Several lines, step 7: once the lines are full and the last one is a mate, no deeper
// search is useful; a mate within this depth on every line ends the iteration.
static bool lines_end_iteration(int bound) {
    if (!lines_full()) return false;
    int floor = lines_floor();
    if (floor >= MATE_THRESHOLD && max_ply > MATE_SCORE + 1 - floor) max_ply = MATE_SCORE + 1 - floor;
    if (floor < bound) return false;
    stop_iterating = 1;
    return true;
}

void root_iteration(int depth) {
    int first = list_base + 1;
    int bound = root_mate_bound;
    bool several = several_lines();
    while (root_cursor <= list_base + ply_count[root_ply]) {
        int cursor = root_cursor;
        now_ms();
        // Step 1. The most promising remaining move comes to the cursor.
        if (!(move_stack[cursor]->flags & MF_WAS_BEST)) root_select(cursor);
        MoveRecord *m = move_stack[cursor];
        m->flags &= ~MF_WAS_BEST;
        show_root_move(depth, cursor - list_base, m);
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
            if (several) {
                child = search_for_line(cursor, depth);
            } else if (is_first && (search_options & SO_ASPIRATION) && depth > 2 &&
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
            if (several) {
                enter_line(cursor, first, depth, s, child);
            } else if (s > root_alpha || is_first) {
                m->flags |= MF_WAS_BEST;
                pv_update(cursor);
                take_ponder_move(move_stack[child]);
                int place = cursor - list_base;
                rotate_to_front(cursor, first);
                ply_first[root_ply] = first;
                show_thinking(depth, place, s);
                root_alpha = s;
                if (place != 1) best_changed_depth = depth;
            }
            // Step 7. Unmake; a mate within this depth ends the search.
            unmake_move();
            if (several) {
                if (lines_end_iteration(bound)) break;
            } else {
                if (root_alpha >= MATE_THRESHOLD && max_ply > MATE_SCORE + 1 - root_alpha)
                    max_ply = MATE_SCORE + 1 - root_alpha;
                if (root_alpha >= bound) {
                    stop_iterating = 1;
                    break;
                }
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
    save_lines();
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
    restore_lines();
}

// Tells whether the running search ponders.  Read afresh each time: a UCI "ponderhit" turns
// a running ponder search into the search of the engine's own move.
static inline bool pondering() { return (search_flags & SF_PONDERING) != 0; }

// Tells whether the iteration just run searched every root move, or ended on mates found on
// all its lines.
static bool iteration_complete() {
    if (search_flags & SF_ABORT) return false;
    return root_cursor > list_base + ply_count[ply] || (lines_full() && lines_floor() >= root_mate_bound);
}

// Returns the score that tells whether a mate is already known: the best line's, or with
// several lines the last line's (the others are still worth deepening).
static int settled_score() {
    if (several_lines() && line_count > 0) return best_lines[line_count - 1].score;
    return previous_score;
}

void iterate() {
    bool resuming = search_flags & SF_PONDER_HIT;
    int depth;
    if (resuming) {
        // Step 1. Resume the interrupted ponder iteration where it stopped.
        restore_root();
        if (root_cursor <= list_base + ply_count[ply]) move_stack[root_cursor]->flags |= MF_WAS_BEST;
        depth = saved_depth;
        iteration_depth = saved_depth;
        if (!several_lines())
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
            if (settled_score() >= root_mate_bound) {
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
            start_iteration_lines();
        }
        resuming = false;
        root_iteration(depth);
        // Step 4. Iteration end: the thinking line, or the lines of a complete iteration.
        if (!several_lines()) {
            show_thinking(depth, ply_count[ply], root_alpha);
        } else if (iteration_complete()) {
            finish_iteration_lines(depth);
            show_lines();
        }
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

// Several lines: the search's result is the first line of the last complete iteration, its
// root move brought to the front with its score, its reply and its variation.  An iteration
// cut short may have moved another move there.
static void settle_on_lines() {
    if (line_count == 0) return;
    const BestLine &line = best_lines[0];
    int first = list_base + 1;
    for (int slot = first; slot <= list_base + ply_count[ply]; slot++) {
        if (pv_entry_of(move_stack[slot]) != line.moves[0]) continue;
        rotate_to_front(slot, first);
        move_stack[first]->score = line.score;
        ply_first[ply] = first;
        ponder_move = line.reply;
        load_root_variation(line);
        return;
    }
}

int run_search() {
    // Start the run.
    search_flags &= ~SF_ABORT;
    search_flags |= SF_SEARCHING;
    root_ply = ply;
    root_list_base = list_base;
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
        // The book's moves are a random cut for play, not a ranking: one line among them.
        start_lines(ply_flags[ply] & PF_BOOK ? 1 : multi_pv);
        show_thinking(ply, 0, 0);
    }
    // The budget, then the iterations.
    time_budget(stage_changed);
    iterate();
    if (several_lines()) settle_on_lines();
    // Finish.
    root_ply = ply;
    search_flags &= ~SF_SEARCHING;
    search_report();
    return ply_first[ply];
}
