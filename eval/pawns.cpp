// Pawn structure with its hash table, passed pawns and the pawn race.
#include "eval/pawns.h"

#include "common/codes.h"
#include "eval/geometry.h"
#include "eval/stage.h"

// Structure terms.
constexpr int SUPPORT_SCORE[3] = {-15, 4, 5};          // by neighbour files with a pawn beside or behind
constexpr int ENDGAME_SCALE[5] = {16, 18, 20, 24, 32}; // per-file sum scale by stage_end, over 16
constexpr int ISLANDS_SCORE[5] = {0, 0, -5, -20, -50};
constexpr int ALL_FILES_ISLAND_SCORE = -5;
constexpr int GROUP_PENALTY = -10; // doubled or isolated files at all
constexpr int DOUBLED_ISOLATED_PENALTY = 40;
constexpr int HALF_OPEN_FILE_BONUS = 3;
constexpr uint32_t CENTRE_FILES = 0x18; // d and e
// Race terms.
constexpr int RACE_SEVENTH = 240;
constexpr int RACE_SIXTH = 64;
constexpr int RACE_COVERED = 256;
constexpr int RACE_WON = 512;
constexpr int RACE_STEP = 32;
constexpr int RACE_BASE_DISTANCE = 20;

PawnHashEntry pawn_hash[PAWN_HASH_SIZE];
uint8_t isolated_files[256];
int island_score[256];
bool pawn_tables_ready = false;

// Returns the own file and its neighbours as a file set.
static uint32_t neighbour_mask(int f) { return (0x7u << f >> 1) & 0xFF; }

void init_pawn_tables() {
    for (uint32_t set = 0; set < 256; set++) {
        isolated_files[set] = (uint8_t)(set & ~(set << 1) & ~(set >> 1) & 0xFF);
        int islands = bit_count[set & ~(set << 1) & 0xFF]; // files that start a run
        int score = ISLANDS_SCORE[islands];
        if ((set & CENTRE_FILES) == CENTRE_FILES) score /= 2;
        island_score[set] = score;
    }
    island_score[255] = ALL_FILES_ISLAND_SCORE;
    pawn_tables_ready = true;
}

// Scores one file's pawns: support, backward pawns and the half-open file.
static int file_score(const SideRecord *x, int f, uint32_t isolated, uint32_t enemy_files) {
    int sum = 0, top = 0;
    uint32_t ranks = x->file_ranks[f] & 0xFF;
    bool is_isolated = isolated & (1u << f), half_open = !(enemy_files & (1u << f));
    // Most advanced pawn first.
    while (ranks) {
        int r = high_bit[ranks];
        ranks &= ~(1u << (r - 1));
        if (r > top) top = r;
        int n = 0;
        if (!is_isolated) {
            uint32_t near = 1u << (r - 1);
            if (r >= 2) near |= 1u << (r - 2);
            if (f > 0 && (x->file_ranks[f - 1] & near)) n++;
            if (f < 7 && (x->file_ranks[f + 1] & near)) n++;
        }
        sum += SUPPORT_SCORE[n];
        if (n == 0 && half_open) {
            int square = square_at(f + 1, x->colour == WHITE ? r : 9 - r);
            int q = square + x->forward;
            if ((board_at(q) & TYPE_MASK) != PAWN && (x->other->attacks[q] & PAWN_BYTE)) sum += r - 8;
        }
    }
    // The endgame scale, then the half-open file.
    if (stage_end > 0) sum = ENDGAME_SCALE[stage_end > 4 ? 4 : stage_end] * sum / 16;
    if (half_open) sum += HALF_OPEN_FILE_BONUS + top - bit_count[enemy_files & neighbour_mask(f)];
    return sum;
}

int pawn_structure(const SideRecord *x) {
    if (!pawn_tables_ready) init_pawn_tables();
    uint32_t f_set = x->pawn_files & 0xFF;
    int score = island_score[f_set];
    if (f_set == 0) return score;
    uint32_t o = x->other->pawn_files & 0xFF, i = isolated_files[f_set], d = x->doubled_files & 0xFF;
    // Doubled files.
    if (d) {
        score += GROUP_PENALTY - (1 << bit_count[d]);
        if (d & i) score -= DOUBLED_ISOLATED_PENALTY * bit_count[d & i];
    }
    // Isolated files the enemy does not block.
    uint32_t j = i & ~o;
    if (j) {
        score += GROUP_PENALTY - (1 << bit_count[j]);
        if (d & j) score -= DOUBLED_ISOLATED_PENALTY * bit_count[d & j];
    }
    // File by file, a to h.
    for (int f = 0; f < 8; f++)
        if (f_set & (1u << f)) score += file_score(x, f, i, o);
    return score;
}

int pawn_terms(const SideRecord *x) {
    if (!pawn_tables_ready) init_pawn_tables();
    // The cached structure of both sides.
    PawnHashEntry &e = pawn_hash[pawn_key % PAWN_HASH_SIZE];
    if (e.key != pawn_key) {
        e.key = pawn_key;
        e.white_score = (int16_t)pawn_structure(&white_side);
        e.black_score = (int16_t)pawn_structure(&black_side);
    }
    int score = x->colour == WHITE ? e.white_score : e.black_score;
    if ((x->pawn_files & 0xFF) == 0) return score;
    // Passed pawns count in the endgame, more when safe and connected.
    if (stage_end > 0) {
        uint32_t files = 0, passed = passed_pawns(x, &files);
        if (passed) {
            score += (set_size(passed) + 2) << stage_end;
            uint32_t safe = passed & (~x->attacked | x->defended);
            while (int slot = pop_slot(safe)) {
                const PieceRecord *pawn = slot_record(x, slot);
                int v = pawn->square_value[pawn->square];
                if (!(isolated_files[files] & (1u << (pawn->square % 10 - 1)))) v *= 2;
                score += v * stage_end;
            }
        }
    }
    // Against knights alone, pawns far apart are hard to stop.
    uint32_t pf = x->pawn_files & 0xFF;
    if (x->other->sliders == 0 && bit_count[pf] >= 2) {
        int h = high_bit[pf] - 1, l = low_bit[pf] - 1;
        score += (h - l) * (h - l);
    }
    return score;
}

// Tells whether the walk ahead of a pawn meets a blocker.
static bool is_blocked(const SideRecord *x, int q) {
    int fwd = x->forward, enemy_pawn = x->other->colour | PAWN;
    for (int t = q + fwd; board_at(t + fwd) != BORDER; t += fwd) {
        if ((board[t] & TYPE_MASK) == PAWN && (board[t] & COLOUR_MASK)) return true;
        if (board[t - 1] == enemy_pawn || board[t + 1] == enemy_pawn) return true;
    }
    return false;
}

uint32_t passed_pawns(const SideRecord *x, uint32_t *files) {
    uint32_t passed = 0, passed_files = 0;
    // Only real pawns: a piece promoted or set up in a pawn slot is no passed pawn.
    uint32_t pawns = x->type_set[PAWN];
    while (int slot = pop_slot(pawns)) {
        int q = slot_record(x, slot)->square;
        int f = q % 10 - 1;
        bool walk = (x->doubled_files & (1u << f)) || (neighbour_mask(f) & x->other->pawn_files);
        if (walk && is_blocked(x, q)) continue;
        passed |= 1u << (slot - 1);
        passed_files |= 1u << f;
    }
    if (files) *files = passed_files;
    return passed;
}

// Scores pawns on the 7th with a free path and pawns side by side on the 6th.
static int advanced_race(const SideRecord *x) {
    const SideRecord *enemy = x->other;
    int s = 0;
    uint32_t s7 = x->pawns_7 & 0xFFFF, s6 = (s7 ^ x->pawns_6_7) & 0xFFFF;
    // Pawns on the 7th.
    if (s7) {
        s = RACE_SEVENTH;
        for (int slot = pop_slot(s7); slot && s < RACE_WON; slot = pop_slot(s7)) {
            int q = slot_record(x, slot)->square, z = q + x->forward;
            if (board_at(z) != 0) continue;
            uint32_t heavy = (enemy->type_set[ROOK] | enemy->type_set[QUEEN]) & enemy->attacks[q], behind = 0;
            while (int h = pop_slot(heavy))
                if (slot_record(enemy, h)->square % 10 == q % 10) behind |= 1u << (h - 1);
            uint32_t g = behind | enemy->attacks[z], a = x->attacks[z];
            if (g == 0)
                s = RACE_WON;
            else if (a && (set_size(a) >= set_size(g) || highest_slot(g) == 1))
                s = a & PAWN_BYTE ? RACE_WON : RACE_COVERED;
        }
    }
    // Pawns side by side on the 6th.
    if (s6 && s < RACE_WON) {
        if (s < RACE_SIXTH) s = RACE_SIXTH;
        int own_pawn = x->colour | PAWN;
        for (int slot = pop_slot(s6); slot && s < RACE_WON; slot = pop_slot(s6)) {
            int q = slot_record(x, slot)->square;
            if (board[q - 1] == own_pawn || board[q + 1] == own_pawn) s = RACE_WON;
        }
    }
    return s;
}

int pawn_race(const SideRecord *x) {
    int s = x->pawns_6_7 & 0xFFFF ? advanced_race(x) : 0;
    // Against a king alone: a passed pawn outside the king's square.
    const SideRecord *enemy = x->other;
    if (!has_no_pieces(enemy)) return s;
    uint32_t passed = passed_pawns(x);
    int k = king_record(enemy)->square;
    while (int slot = pop_slot(passed)) {
        int q = slot_record(x, slot)->square;
        int z = (x->colour == WHITE ? 21 : 91) + q % 10 - 1;
        int dp = chebyshev(q, z), dk = chebyshev(k, z);
        if (x == side_to_move) dp -= 1;
        if (dp < dk - 1 && (RACE_BASE_DISTANCE - dp) * RACE_STEP >= s)
            s = (RACE_BASE_DISTANCE - dp) * RACE_STEP;
    }
    return s;
}
