// Playing levels: the table of measured settings, the limits of a level's search and the
// draw of its move among the best lines.
#include "search/levels.h"

#include <cmath>

#include "common/codes.h"
#include "common/log.h"
#include "position/board.h"
#include "position/move_stack.h"
#include "search/best_lines.h"
#include "search/iterate.h"
#include "search/search_state.h"

// Returns centipawns in the search's units.
static constexpr int centipawns(int cp) { return cp * PAWN_VALUE / 100; }

// The measured rows, weakest first: each row's settings under the Elo they played at in the
// calibration matches (README, "Levels"; Fairy-Max = 2000).
static constexpr LevelSettings level_rows[] = {
    {620, 2000, 1, 8, centipawns(150), centipawns(400)},  // played as 800 before the fit
    {1080, 2000, 2, 6, centipawns(90), centipawns(300)},  // as 1100
    {1380, 4000, 3, 5, centipawns(55), centipawns(220)},  // as 1400
    {1700, 10000, 4, 4, centipawns(30), centipawns(150)}, // as 1700
    {2060, 40000, 6, 3, centipawns(15), centipawns(90)},  // as 2000
    {2380, 120000, 9, 2, centipawns(8), centipawns(50)},  // as 2200
};
constexpr int LEVEL_ROWS = sizeof level_rows / sizeof level_rows[0];
static_assert(LEVEL_ROWS >= 2, "a level lies between two rows");
// The range offers no level beyond a measured row.
static_assert(level_rows[0].elo <= LEVEL_MIN_ELO && LEVEL_MAX_ELO <= level_rows[LEVEL_ROWS - 1].elo,
              "the levels' range lies within the measured rows");

// Odd constants of the position's hash: the golden ratio's and two of splitmix64's.
constexpr uint64_t MIX_GOLDEN = 0x9E3779B97F4A7C15ULL;
constexpr uint64_t MIX_FIRST = 0xBF58476D1CE4E5B9ULL;
constexpr uint64_t MIX_SECOND = 0x94D049BB133111EBULL;
constexpr int DRAW_BITS = 53; // a double's mantissa
// The first iteration always finishes, so that a level draws among the lines of a whole
// search, never plays a root move because the list happened to offer it first.
constexpr int LEVEL_WHOLE_DEPTH = 1;

bool level_on = false;
int level_elo = LEVEL_MAX_ELO;
uint64_t level_seed = 0;

void set_level_elo(long elo) {
    level_elo = elo < LEVEL_MIN_ELO ? LEVEL_MIN_ELO : elo > LEVEL_MAX_ELO ? LEVEL_MAX_ELO : (int)elo;
}

// Returns a whole number between a and b at the share t (0..1) of the way, rounded.
static int between(int a, int b, double t) { return (int)lround(a + (b - a) * t); }

LevelSettings level_settings(int elo) {
    if (elo <= level_rows[0].elo) return level_rows[0];
    if (elo >= level_rows[LEVEL_ROWS - 1].elo) return level_rows[LEVEL_ROWS - 1];
    int i = 1;
    while (level_rows[i].elo < elo)
        i++;
    const LevelSettings &low = level_rows[i - 1], &high = level_rows[i];
    double t = (double)(elo - low.elo) / (high.elo - low.elo);
    LevelSettings s;
    s.elo = elo;
    // The nodes grow by a factor per Elo, as strength grows with each doubling of them.
    s.nodes = lround(low.nodes * pow((double)high.nodes / low.nodes, t));
    s.depth = between(low.depth, high.depth, t);
    s.lines = between(low.lines, high.lines, t);
    s.spread = between(low.spread, high.spread, t);
    s.widest = between(low.widest, high.widest, t);
    return s;
}

bool level_applies() { return level_on && !search_limits.infinite && !(search_flags & SF_ANALYZE); }

void limit_to_level(SearchLimits &limits, const LevelSettings &settings) {
    if (limits.nodes == 0 || limits.nodes > settings.nodes) limits.nodes = settings.nodes;
    if (limits.depth > settings.depth) limits.depth = settings.depth;
    limits.whole_depth = LEVEL_WHOLE_DEPTH;
}

int draw_line(const int *scores, int count, const LevelSettings &settings, double u) {
    // A mate is never given away, and one line leaves nothing to draw.
    if (count <= 1 || scores[0] >= MATE_THRESHOLD) return 0;
    double weights[MAX_MULTI_PV], total = 0;
    int n = 0;
    while (n < count && n < MAX_MULTI_PV && scores[0] - scores[n] <= settings.widest) {
        weights[n] = exp(-(double)(scores[0] - scores[n]) / settings.spread);
        total += weights[n];
        n++;
    }
    double target = u * total;
    for (int i = 0; i < n - 1; i++) {
        if (target < weights[i]) return i;
        target -= weights[i];
    }
    return n - 1;
}

// Returns a well-mixed 64-bit value of x (splitmix64's finaliser).
static uint64_t mixed(uint64_t x) {
    x += MIX_GOLDEN;
    x = (x ^ (x >> 30)) * MIX_FIRST;
    x = (x ^ (x >> 27)) * MIX_SECOND;
    return x ^ (x >> 31);
}

double position_draw(uint64_t seed) {
    uint64_t x = mixed(mixed(seed) ^ ((uint64_t)hash_key << 32 | (uint32_t)game_ply));
    return (double)(x >> (64 - DRAW_BITS)) / (double)(1ULL << DRAW_BITS);
}

int choose_level_move(int best, const LevelSettings &settings) {
    if (line_count <= 1) return best;
    int scores[MAX_MULTI_PV];
    for (int i = 0; i < line_count; i++)
        scores[i] = best_lines[i].score;
    int drawn = draw_line(scores, line_count, settings, position_draw(level_seed));
    const BestLine &line = best_lines[drawn];
    log_print("LEVEL %d: line %d of %d, %d behind the first", settings.elo, drawn + 1, line_count,
              (scores[0] - line.score) * 100 / PAWN_VALUE);
    if (drawn == 0) return best;
    for (int slot = list_base + 1; slot <= list_base + ply_count[ply]; slot++) {
        MoveRecord *m = move_stack[slot];
        if (pv_entry_of(m) != line.moves[0]) continue;
        m->score = line.score;
        ponder_move = line.reply;
        return slot;
    }
    return best;
}
