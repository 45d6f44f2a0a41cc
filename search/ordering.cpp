// Move ordering: node picker, root order and selection, killers, history.
#include "search/ordering.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/codes.h"
#include "common/log.h"
#include "common/ports.h"
#include "position/board.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/statistics.h"

uint32_t killers[SEARCH_PLIES][2];
uint32_t history_good[100][100];
uint32_t history_max = 0;
uint32_t history_max_pair = 0;
uint32_t best_move_nodes[33][100];
int quiet_history[3][100][100];
uint32_t counter_moves[33][100];

// The environment variable that fixes the root shuffle's seed (a whole number below 2^32).
static constexpr const char *SEED_VARIABLE = "ZORNET_SEED";

static bool random_seeded = false;

void clear_ordering() {
    memset(killers, 0, sizeof killers);
    memset(history_good, 0, sizeof history_good);
    memset(best_move_nodes, 0, sizeof best_move_nodes);
    memset(quiet_history, 0, sizeof quiet_history);
    memset(counter_moves, 0, sizeof counter_moves);
    history_max = history_max_pair = 0;
}

// Classify a list entry: a capture, a quiet move (no capture, no promotion).
static inline bool is_capture(const MoveRecord *m) { return m->captured != 0; }
static inline bool is_quiet(const MoveRecord *m) { return m->captured == 0 && !(m->flags & MF_PROMO); }

// Swaps two positions of the move stack.
static inline void swap_slots(int a, int b) {
    MoveRecord *t = move_stack[a];
    move_stack[a] = move_stack[b];
    move_stack[b] = t;
}

// Ranks one move of the picker's pass.
static uint32_t rank_of(const MoveRecord *m, uint32_t key, uint32_t key2, uint32_t best_so_far,
                        bool before_quiet) {
    uint32_t code = (uint32_t)move_code_of(m);
    if (key && code == key) return RANK_PV;
    if (key2 && code == key2) return RANK_HASH;
    if (best_so_far >= RANK_HASH) return RANK_AFTER_KEY;
    if (is_capture(m) && before_quiet) return RANK_CAPTURE;
    bool deep = ply > root_ply + 2;
    if (code == killers[ply][0]) return RANK_KILLER_0;
    if (deep && code == killers[ply - 2][0]) return RANK_KILLER_0_BEFORE;
    if (code == killers[ply][1]) return RANK_KILLER_1;
    if (deep && code == killers[ply - 2][1]) return RANK_KILLER_1_BEFORE;
    if (search_profile & SP_HISTORY) {
        if (is_capture(m)) return RANK_LOSING_CAPTURE;
        const MoveRecord *prev = ply > 1 ? ply_move[ply - 1] : nullptr;
        if (prev && prev->piece && code == counter_moves[prev->piece][prev->to]) return RANK_COUNTER;
        return RANK_QUIET_BASE + (uint32_t)quiet_history[side_to_move->side_number][m->from][m->to];
    }
    return best_move_nodes[m->piece][m->to] + 1;
}

int pick_move(int index, int key, int key2) {
    // Ask the staged generator for more when the list is used up.
    int last = list_base + ply_count[ply];
    while (last < index) {
        if (!generate_stage()) break;
        last = list_base + ply_count[ply];
    }
    // Nothing to sort.
    if (index >= last) return index == last ? index : 0;
    // Early captures come in the generator's order.
    if (key == 0 && key2 == 0 && is_capture(move_stack[index])) return index;
    // One selection pass carries the best-ranked move to index.
    uint32_t m = 0;
    bool q = false;
    for (int i = last; i >= index; i--) {
        const MoveRecord *rec = move_stack[i];
        if (!is_capture(rec)) q = true;
        uint32_t r = rank_of(rec, (uint32_t)key, (uint32_t)key2, m, q);
        if (m > r)
            swap_slots(i, i + 1);
        else
            m = r;
    }
    return index;
}

int root_order() {
    int first = list_base + 1;
    int count = ply_count[root_ply];
    // In the first iteration of a book position the book moves are shuffled and cut.
    if (iteration_depth == root_ply && (ply_flags[root_ply] & PF_BOOK) && count > 1 &&
        !(game_flags & GF_SET_UP)) {
        for (int i = 1; i <= count; i++) {
            int r = random_below(count) + 1;
            if (r != i) swap_slots(list_base + i, list_base + r);
        }
        ply_count[root_ply] = random_below(count) + 1;
    } else {
        // The previous best moves stay in front; the rest are sorted by score, stably.
        int k = 0;
        while (k < count && (move_stack[first + k]->flags & MF_WAS_BEST))
            k++;
        for (int i = first + k + 1; i < first + count; i++) {
            MoveRecord *rec = move_stack[i];
            int j = i;
            while (j > first + k && move_stack[j - 1]->score < rec->score) {
                move_stack[j] = move_stack[j - 1];
                j--;
            }
            move_stack[j] = rec;
        }
        // Moves that are illegal or lose to a mate leave the list (one move always stays).
        int keep = k > 1 ? k : 1;
        while (ply_count[root_ply] > keep &&
               move_stack[list_base + ply_count[root_ply]]->score <= -MATE_THRESHOLD)
            ply_count[root_ply]--;
    }
    ply_first[root_ply] = first;
    return first;
}

void root_select(int cursor) {
    int last = list_base + ply_count[root_ply];
    for (int i = last - 1; i >= cursor; i--) {
        const MoveRecord *carried = move_stack[i + 1], *here = move_stack[i];
        if (best_move_nodes[carried->piece][carried->to] > best_move_nodes[here->piece][here->to])
            swap_slots(i, i + 1);
    }
}

void killer_update(int index) {
    const MoveRecord *m = move_stack[index];
    if (!is_quiet(m)) return;
    uint32_t code = (uint32_t)move_code_of(m);
    if (code != killers[ply][0]) {
        killers[ply][1] = killers[ply][0];
        killers[ply][0] = code;
    }
}

void history_update(int index, int weight) {
    const MoveRecord *m = index ? move_stack[index] : ply > 1 ? ply_move[ply - 1] : nullptr;
    if (!m || (m->flags & MF_NONE) || !is_quiet(m)) return;
    uint32_t &entry = history_good[m->from][m->to];
    entry += (uint32_t)weight;
    if (entry > history_max) {
        history_max = entry;
        history_max_pair = m->from * 100u + m->to;
    }
    while (history_max > HISTORY_LIMIT) {
        char pair[8];
        log_print("History overflow: %08lX (%s)", (unsigned long)history_max,
                  square_pair_text(history_max_pair / 100, history_max_pair % 100, pair));
        history_max /= 2;
        for (int f = 0; f < 100; f++)
            for (int t = 0; t < 100; t++)
                history_good[f][t] /= 2;
    }
}

// Moves a history entry by a bonus (negative: a malus), the more slowly the fuller it is.
static inline void push_history(int &entry, int bonus) {
    entry += bonus - entry * (bonus < 0 ? -bonus : bonus) / QUIET_HISTORY_LIMIT;
}

void quiet_history_update(int index, int depth, const int *tried, int tried_count) {
    const MoveRecord *m = move_stack[index];
    if (!is_quiet(m) || (m->flags & MF_NONE)) return;
    int bonus = depth * depth < QUIET_HISTORY_LIMIT / 32 ? depth * depth : QUIET_HISTORY_LIMIT / 32;
    int(*table)[100] = quiet_history[side_to_move->side_number];
    push_history(table[m->from][m->to], bonus);
    for (int k = 0; k < tried_count; k++) {
        const MoveRecord *q = move_stack[tried[k]];
        if (q != m) push_history(table[q->from][q->to], -bonus);
    }
    const MoveRecord *prev = ply > 1 ? ply_move[ply - 1] : nullptr;
    if (prev && prev->piece && !(prev->flags & MF_NONE))
        counter_moves[prev->piece][prev->to] = (uint32_t)move_code_of(m);
}

unsigned history_percent(int from, int to) {
    if (history_max == 0) return 100;
    uint64_t v = (uint64_t)history_max / 2 + (uint64_t)history_good[from][to] * 100;
    return (unsigned)(v / history_max);
}

void node_count_update(int, int index, int alpha, int clamped_best, int beta, long nodes) {
    const MoveRecord *m = move_stack[index];
    if (m->flags & MF_NONE) return;
    if (clamped_best <= alpha) return;
    uint32_t &entry = best_move_nodes[m->piece][m->to];
    unsigned long n = nodes > 0 ? (unsigned long)nodes : 0;
    while ((entry & NODES_COUNT_MASK) + n > NODES_COUNT_MASK) {
        n /= 2;
        for (int p = 0; p < 33; p++)
            for (int t = 0; t < 100; t++) {
                uint32_t &e = best_move_nodes[p][t];
                e = (e & NODES_FAIL_HIGH) | ((e & NODES_COUNT_MASK) / 2);
            }
    }
    entry += (uint32_t)n;
    if (clamped_best >= beta) entry |= NODES_FAIL_HIGH;
}

// Seeds the generator from ZORNET_SEED when it is set and not empty, else from the clock's second; a run
// given the number of a second as its seed shuffles as a run started in that second does.
static void seed_random() {
    uint32_t seed = (uint32_t)time(nullptr);
    const char *text = getenv(SEED_VARIABLE);
    if (text && *text) {
        char *end = nullptr;
        unsigned long long value = isdigit((unsigned char)text[0]) ? strtoull(text, &end, 10) : 0;
        if (!end || *end != 0 || value > UINT32_MAX)
            fatal_error("MAIN", "ZORNET_SEED is not a whole number below 2^32");
        seed = (uint32_t)value;
    }
    rand_seed = seed | 1u;
}

int random_below(int n) {
    if (!random_seeded) {
        random_seeded = true;
        seed_random();
    }
    return n == 0 ? 0 : random_draw() % n;
}
