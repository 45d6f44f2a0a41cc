// Shared search state, the principal-variation table and the draw test.
#include "search/search_state.h"

#include "common/codes.h"
#include "common/ports.h"
#include "position/board.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/budget.h"
#include "search/statistics.h"

// Reversible plies after which the game is drawn.
constexpr int REVERSIBLE_LIMIT = 100;

int max_ply = MAX_SEARCH_PLY;
int iteration_depth = 0;
int saved_depth = 0;
int root_choice_count = 0;
uint32_t root_choices[MAX_ROOT_CHOICES];

int root_alpha = 0;
int root_mate_bound = 0;
int root_beta_first = 0;
int root_cursor = 0;
int root_list_base = 0;
int previous_score = 0;
int best_changed_depth = 0;
int first_move_only = 0;
int stop_iterating = 0;

long ponder_credit = 0;
int easy_depth = 0;
int ponder_interrupted = 0;

uint32_t pv_table[PV_SIZE];
uint32_t check_set[SEARCH_PLIES];

// Position of entry (row n, column c) in the triangular table.
static inline int pv_at(int n, int c) { return n * (n + 1) / 2 + c; }

void ply_up() {
    list_base += ply_count[ply];
    ply += 1;
    if ((long)ply > stat_max_ply) stat_max_ply = ply;
}

void ply_down() {
    ply -= 1;
    list_base -= ply_count[ply];
}

// Tells whether a ponder search runs although pondering was switched off (EZ) meanwhile;
// an analysis is no ponder search and goes on.
static inline bool ponder_switched_off() {
    return (search_flags & (SF_PONDERING | SF_ANALYZE)) == SF_PONDERING && !(game_flags & GF_PONDER);
}

// Tells whether the search has made the moves its node limit allows, in an iteration deeper than
// those the limit lets finish.
static inline bool nodes_used_up() {
    return search_limits.nodes != 0 && stat_srch >= search_limits.nodes &&
           iteration_depth - root_ply >= search_limits.whole_depth;
}

// Polls the input first: a line typed during a search ends it even when time is left.
// A ponder search also ends when pondering was switched off (EZ) while it ran; the clock
// and the node limit end only a search on the engine's own move.
void abort_test() {
    if (poll_input(0) != 0 ||
        (!(search_flags & SF_PONDERING) && (time_is_up(time_limit) || nodes_used_up())) ||
        ponder_switched_off())
        search_flags |= SF_ABORT;
}

int move_code_at(int index) { return move_code_of(move_stack[index]); }

int pv_move_for(int pv_ply) {
    int n = ply - root_ply, c = pv_ply - root_ply;
    if (n < 0 || n >= PV_ROWS || c < 0 || c > n) return 0;
    return code_squares(pv_table[pv_at(n, c)]);
}

void pv_update(int index) {
    if (!(search_flags & SF_SEARCHING) || (search_flags & SF_ABORT)) return;
    int r = ply - root_ply;
    if (r < 0 || r >= MAX_SEARCH_PLY) return;
    uint32_t entry = index ? pv_entry_of(move_stack[index]) : 0;
    pv_table[pv_at(r, r)] = entry;
    if (entry == 0) return;
    // Move the child's column one to the left, emptying it.
    for (int n = r + 1;; n++) {
        uint32_t child = pv_table[pv_at(n, r + 1)];
        pv_table[pv_at(n, r + 1)] = 0;
        if (n == MAX_SEARCH_PLY) return;
        pv_table[pv_at(n, r)] = child;
        if (child == 0) return;
    }
}

int take_child_score(int child_index, int move_index) {
    int s = -move_stack[child_index]->score;
    move_stack[move_index]->score = s;
    return s;
}

int is_repetition() {
    if (game_ply < 1) return 0;
    for (int i = 1;; i++) {
        if (i > REVERSIBLE_LIMIT) return 1;
        if ((i & 1) == 0) {
            if (i < ply) {
                if (ply_key[ply - i] == hash_key) return 1;
            } else {
                const HistoryEntry *e = get_history_move(i + 1);
                if (e && !(e->move.flags & MF_NONE) && e->key == hash_key) return 1;
            }
        }
        const MoveRecord *m = get_move(i);
        if (!m || is_irreversible(m)) return 0;
        if (i + 1 > game_ply) return 0;
    }
}

uint32_t fill_check_set() {
    uint32_t set = 0;
    int k = king_record(side_to_move)->square;
    if (k) set = opponent->attacks[k];
    if (ply > 1 && k) {
        const MoveRecord *last = ply_move[ply - 1];
        if (last && !(last->flags & MF_NONE) && last->captured && last->piece &&
            (side_to_move->attacks[last->to] & SET_KING))
            set |= piece_bit(last->piece);
    }
    check_set[ply] = set;
    return set;
}
