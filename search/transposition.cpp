// Lookup, probe and store of the transposition table.
#include "common/codes.h"
#include "position/board.h"
#include "search/hash_table.h"
#include "search/search_state.h"

constexpr uint32_t SCORE_BITS = 0x3FFF;
constexpr int DEPTH_SHIFT = 16, DEPTH_BITS = 0x3F;
constexpr int SLOT_SHIFT = 22, SLOT_BITS = 0xF;
constexpr int ROW_SHIFT = 26, ROW_BITS = 0x7;
constexpr int FILE_SHIFT = 29, FILE_BITS = 0x7;

// Read the fields of an entry: empty, stored depth.
static inline bool is_empty(const HashEntry *e) { return (e->data & HASH_EMPTY_BITS) == HASH_EMPTY_BITS; }
static inline int entry_depth(const HashEntry *e) { return (int)((e->data >> DEPTH_SHIFT) & DEPTH_BITS); }

// Sign-extends the 14-bit score field.
static inline int entry_score(const HashEntry *e) {
    int s = (int)(e->data & SCORE_BITS);
    return s & 0x2000 ? s - 0x4000 : s;
}

// Returns the deep slot of the current position; the recent slot is two entries further.
static HashEntry *deep_slot() {
    long base = (long)(hash_key % (unsigned long)hash_size) & ~3L;
    // A table whose size is no multiple of four would let the last bucket run past its end.
    if (base + 3 >= hash_size) base -= 4;
    if (side_to_move != &white_side) base += 1;
    return &hash_table[base];
}

// Tells whether a table exists and may be used.
static inline bool have_table() { return (search_options & SO_HASH) && hash_table && hash_size >= 4; }

// Tells whether an entry holds the current position at a depth that min_depth accepts.
static bool matches(const HashEntry *e, int min_depth) {
    if (e->key != hash_key || is_empty(e) || min_depth < 0) return false;
    int d = entry_depth(e);
    return min_depth == 0 ? d == 0 : d >= min_depth;
}

HashEntry *hash_lookup(int min_depth) {
    if (!have_table()) return nullptr;
    HashEntry *deep = deep_slot(), *recent = deep + 2;
    if (matches(recent, min_depth)) return recent;
    if (matches(deep, min_depth)) return deep;
    return nullptr;
}

// Decodes the entry's move: piece number and to-square, both 0 for an upper bound.
static void entry_move(const HashEntry *e, int *piece, int *to) {
    if (e->data & HASH_UPPER) {
        *piece = *to = 0;
        return;
    }
    int slot = (int)((e->data >> SLOT_SHIFT) & SLOT_BITS);
    int row = (int)((e->data >> ROW_SHIFT) & ROW_BITS);
    int file = (int)((e->data >> FILE_SHIFT) & FILE_BITS);
    *piece = slot + 1 + (side_to_move == &white_side ? 0 : 16);
    *to = square_at(file + 1, 8 - row);
}

int hash_probe(int min_depth, int *depth, int *score, int *bound, int *piece, int *to) {
    const HashEntry *e = hash_lookup(min_depth);
    if (!e) return 0;
    *depth = entry_depth(e);
    *score = entry_score(e);
    *bound = e->data & HASH_LOWER ? BOUND_LOWER : e->data & HASH_UPPER ? BOUND_UPPER : BOUND_EXACT;
    entry_move(e, piece, to);
    return 1;
}

int hash_narrow(int score, int bound, int *alpha, int *best, int *beta) {
    if (bound == BOUND_EXACT) {
        *best = score;
        return 1;
    }
    if (bound == BOUND_LOWER) {
        if (score >= *beta) {
            *best = *beta;
            return 1;
        }
        if (score > *alpha) *alpha = score;
        return 0;
    }
    if (score <= *alpha) {
        *best = *alpha;
        return 1;
    }
    if (score < *beta) *beta = score;
    return 0;
}

int hash_probe_bounds(int min_depth, int *alpha, int *best, int *beta, int *piece, int *to) {
    int depth, score, bound;
    if (!hash_probe(min_depth, &depth, &score, &bound, piece, to)) return 0;
    return hash_narrow(score, bound, alpha, best, beta);
}

void hash_store(int depth, int alpha, int score, int beta, int piece, int to) {
    // No table.
    if (!have_table()) return;
    HashEntry *deep = deep_slot(), *recent = deep + 2;
    // Scores that do not fit (mates among them) invalidate the position's entries.
    if (score >= HASH_SCORE_LIMIT || score <= -HASH_SCORE_LIMIT) {
        if (deep->key == hash_key) deep->data = HASH_EMPTY_BITS;
        if (recent->key == hash_key) recent->data = HASH_EMPTY_BITS;
        return;
    }
    if (depth < 0) return;
    // The deep slot takes results at least as deep; a different position there moves down.
    HashEntry *target = recent;
    if (is_empty(deep) || depth >= entry_depth(deep)) {
        if (!is_empty(deep) && deep->key != hash_key) *recent = *deep;
        target = deep;
    }
    // Write.
    uint32_t data = (uint32_t)score & SCORE_BITS;
    if (score <= alpha) data |= HASH_UPPER;
    if (score >= beta) data |= HASH_LOWER;
    data |= (uint32_t)(depth & DEPTH_BITS) << DEPTH_SHIFT;
    data |= (uint32_t)((piece - 1) & SLOT_BITS) << SLOT_SHIFT;
    data |= (uint32_t)((to / 10 - 2) & ROW_BITS) << ROW_SHIFT;
    data |= (uint32_t)((to % 10 - 1) & FILE_BITS) << FILE_SHIFT;
    target->key = hash_key;
    target->data = data;
}
