// Game stage weights, the stage templates and the per-search piece-square tables.
#include "eval/stage.h"

#include "common/codes.h"
#include "common/log.h"
#include "common/ports.h"
#include "eval/geometry.h"
#include "eval/pawns.h"

constexpr int LAST_OPENING_PLY = 24;
constexpr int EARLY_OPENING_PLY = 8;
constexpr int MIDDLE_OPENING_PLY = 16;
constexpr int BLOCKED_DEVELOPMENT = -20; // square value that keeps a piece off a pawn's path
constexpr int LAZY_MARGIN_STEP = 256;    // lazy_margin = step * stage_end - offset, within its bounds
constexpr int LAZY_MARGIN_OFFSET = 128;

// Squares the adjustments name (absolute).
constexpr int SQ_C2 = 83, SQ_C3 = 73, SQ_C4 = 63, SQ_D2 = 84, SQ_D3 = 74, SQ_D4 = 64, SQ_E2 = 85, SQ_E3 = 75,
              SQ_E4 = 65;
constexpr int SQ_C5 = 53, SQ_C6 = 43, SQ_C7 = 33, SQ_D5 = 54, SQ_D6 = 44, SQ_D7 = 34, SQ_E5 = 55, SQ_E6 = 45,
              SQ_E7 = 35;

int last_stage[4] = {0, 0, 0, 0};
int lazy_margin = MIN_LAZY_MARGIN;

// clang-format off
const signed char stage_templates[STAGE_BLOCKS][STAGE_TYPES][8][8] = {
    {   // opening
        {   // king
            {-7, -7, -7, -7, -7, -7, -7, -7}, {-7, -7, -7, -7, -7, -7, -7, -7},
            {-7, -7, -7, -7, -7, -7, -7, -7}, {-7, -7, -7, -7, -7, -7, -7, -7},
            {-7, -7, -7, -7, -7, -7, -7, -7}, {-7, -7, -7, -7, -7, -7, -7, -7},
            {-7, -7, -7, -7, -7, -7, -7, -7}, {-1, 3, 2, -5, -1, -5, 3, -1}},
        {   // queen
            {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
            {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
            {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 9, 0, 0, 0, 0}},
        {   // rook
            {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
            {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
            {0, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 2}},
        {   // bishop
            {0, 0, 0, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0, 0, -1}, {0, 0, 0, 0, 0, 0, 0, 0},
            {0, 3, 0, 1, 1, 0, 3, 0}, {1, 1, 3, 2, 2, 3, 1, 1}, {0, 2, 1, 2, 2, 1, 2, 0},
            {1, 3, 1, 1, 1, 1, 3, 1}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {   // knight
            {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
            {0, 0, 0, 0, 0, 0, 0, 0}, {-2, 0, 0, 0, 0, 0, 0, -2}, {-5, 1, 4, 0, 0, 3, 1, -5},
            {0, 0, 0, 2, 1, 0, 0, 0}, {0, -1, 0, 0, 0, 0, -2, 0}},
        {   // pawn
            {0, 0, 0, 0, 0, 0, 0, 0}, {-9, -5, -4, -3, -3, -4, -5, -9}, {-8, -4, -3, 0, 0, -3, -4, -8},
            {-7, -3, -1, 2, 3, -2, -3, -7}, {-6, -3, 0, 4, 6, -2, -3, -6}, {-4, 0, 1, 2, 3, -2, 0, -4},
            {-2, 3, 2, -1, -1, 2, 3, -2}, {0, 0, 0, 0, 0, 0, 0, 0}},
    },
    {   // middlegame
        {   // king
            {-7, -7, -7, -7, -7, -7, -7, -7}, {-6, -6, -6, -6, -6, -6, -6, -6},
            {-5, -5, -5, -5, -5, -5, -5, -5}, {-4, -4, -4, -4, -4, -4, -4, -4},
            {-3, -3, -3, -3, -3, -3, -3, -3}, {-2, -2, -2, -2, -2, -2, -2, -2},
            {-1, 0, -1, 1, 1, -1, 0, 0}, {2, 2, 2, 1, 1, 1, 3, 3}},
        {   // queen
            {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 1, 1, 1, 1, 1, 0}, {0, 1, 2, 2, 2, 2, 1, 0},
            {0, 1, 2, 3, 3, 2, 1, 0}, {-1, 1, 2, 3, 3, 2, 1, -1}, {-3, 1, 2, 2, 2, 2, 1, -3},
            {-7, 1, 1, 1, 1, 1, 1, -7}, {-9, -7, -3, 0, 0, -3, -7, -9}},
        {   // rook
            {0, 0, 0, 0, 0, 0, 0, 0}, {2, 3, 3, 3, 3, 3, 3, 2}, {-1, 0, 0, 0, 0, 0, 0, -1},
            {-5, 0, 0, 0, 0, 0, 0, -5}, {-5, 0, 0, 0, 0, 0, 0, -5}, {-1, 0, 0, 0, 0, 0, 0, -1},
            {0, 0, 1, 1, 1, 1, 0, 0}, {2, 2, 2, 2, 2, 2, 2, 2}},
        {   // bishop
            {-9, -9, -9, -9, -9, -9, -9, -9}, {-5, -3, -1, 1, 1, -1, -3, -5}, {1, 2, 3, 2, 2, 3, 2, 1},
            {1, 1, 2, 3, 3, 2, 1, 1}, {1, 2, 3, 3, 3, 3, 2, 1}, {2, 3, 3, 3, 3, 3, 3, 2},
            {2, 3, 2, 2, 2, 2, 3, 2}, {-3, -3, -7, -3, -3, -7, -3, -3}},
        {   // knight
            {-9, -9, -9, -9, -9, -9, -9, -9}, {-5, -3, -1, 1, 1, -1, -3, -5}, {-4, 1, 2, 3, 3, 2, 1, -4},
            {-3, 2, 3, 4, 4, 3, 2, -3}, {-2, 1, 2, 3, 3, 2, 1, -2}, {-3, 1, 1, 2, 2, 1, 1, -3},
            {-1, 0, 0, 0, 0, 0, 0, -1}, {-3, -7, -3, -3, -3, -3, -7, -3}},
        {   // pawn
            {0, 0, 0, 0, 0, 0, 0, 0}, {-9, -5, 3, 6, 6, 3, -5, -9}, {-8, -4, 4, 9, 9, 4, -4, -8},
            {-6, -3, 3, 6, 6, 3, -3, -6}, {-4, -1, 2, 4, 4, 2, -1, -4}, {0, -1, 0, 3, 3, 0, -1, 0},
            {1, 1, 1, 0, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0}},
    },
    {   // endgame
        {   // king
            {-9, -9, -5, -2, -2, -5, -9, -9}, {-9, -1, 1, 1, 1, 1, -1, -9}, {-5, 1, 3, 3, 3, 3, 1, -5},
            {-2, 1, 3, 5, 5, 3, 1, -2}, {-2, 1, 3, 5, 5, 3, 1, -2}, {-5, 1, 3, 3, 3, 3, 1, -5},
            {-9, -1, 1, 1, 1, 1, -1, -9}, {-9, -9, -5, -2, -2, -5, -9, -9}},
        {   // queen
            {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 1, 1, 1, 1, 1, 0}, {0, 1, 2, 2, 2, 2, 1, 0},
            {0, 1, 2, 2, 2, 2, 1, 0}, {0, 1, 2, 2, 2, 2, 1, 0}, {0, 1, 2, 2, 2, 2, 1, 0},
            {0, 1, 1, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {   // rook
            {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 1, 1, 1, 1, 1, 0}, {0, 1, 2, 2, 2, 2, 1, 0},
            {0, 1, 2, 2, 2, 2, 1, 0}, {0, 1, 2, 2, 2, 2, 1, 0}, {0, 1, 2, 2, 2, 2, 1, 0},
            {0, 1, 1, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {   // bishop
            {1, 0, 0, 0, 0, 0, 0, 1}, {0, 2, 1, 1, 1, 1, 2, 0}, {0, 1, 3, 2, 2, 3, 1, 0},
            {0, 1, 2, 3, 3, 2, 1, 0}, {0, 1, 2, 3, 3, 2, 1, 0}, {0, 1, 3, 2, 2, 3, 1, 0},
            {0, 2, 1, 1, 1, 1, 2, 0}, {1, 0, 0, 0, 0, 0, 0, 1}},
        {   // knight
            {0, 0, 0, 1, 1, 0, 0, 0}, {0, 0, 1, 2, 2, 1, 0, 0}, {0, 1, 1, 2, 2, 1, 1, 0},
            {1, 2, 2, 3, 3, 2, 2, 1}, {1, 2, 2, 3, 3, 2, 2, 1}, {0, 1, 1, 2, 2, 1, 1, 0},
            {0, 0, 1, 2, 2, 1, 0, 0}, {0, 0, 0, 1, 1, 0, 0, 0}},
        {   // pawn
            {0, 0, 0, 0, 0, 0, 0, 0}, {20, 20, 20, 20, 20, 20, 20, 20}, {12, 12, 12, 12, 12, 12, 12, 12},
            {7, 7, 7, 7, 7, 7, 7, 7}, {4, 4, 4, 4, 4, 4, 4, 4}, {2, 2, 2, 2, 2, 2, 2, 2},
            {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
    },
};
// clang-format on

// Returns the template index of a piece type, -1 for a code that is no piece.
static int template_type(int code) {
    switch (code & TYPE_MASK) {
    case KING:
        return 0;
    case QUEEN:
        return 1;
    case ROOK:
        return 2;
    case BISHOP:
        return 3;
    case KNIGHT:
        return 4;
    case PAWN:
        return 5;
    default:
        return -1;
    }
}

// Returns the colour letter of a side for the set-up log lines.
static const char *colour_letter(const SideRecord *side) { return side->colour == WHITE ? "W" : "B"; }

// Tells whether the side's pawn stands on the square.
static bool own_pawn_on(const SideRecord *side, int sq) { return board[sq] == (side->colour | PAWN); }

void add_stage_table(int number, int k) {
    PieceRecord *rec = piece_table[number];
    int type = template_type(rec->code);
    int block = (k < 0 ? -k : k) - 1;
    if (type < 0 || block < 0 || block >= STAGE_BLOCKS) return;
    int sign = k < 0 ? -1 : 1;
    bool white = number <= 16;
    for (int rank = 1; rank <= 8; rank++) {
        int row = white ? 8 - rank : rank - 1;
        for (int file = 0; file < 8; file++)
            rec->square_value[square_at(file + 1, rank)] += sign * stage_templates[block][type][row][file];
    }
}

// Sets the three weights from the game ply and the material on the board.
static void measure_stage(int &o, int &m, int &e) {
    int n = white_side.count[0] + black_side.count[0];
    int p = white_side.count[PAWN] + black_side.count[PAWN];
    o = 0, m = 4, e = 0;
    // Early in the game the opening weighs in.
    if (game_ply <= LAST_OPENING_PLY) {
        if (!(game_flags & GF_SET_UP)) {
            if (game_ply <= EARLY_OPENING_PLY) o = 1, m = 3;
            if (game_ply <= MIDDLE_OPENING_PLY) o += 1, m -= 1;
        }
        if (n == 32) o += 1, m -= 1;
        if (n - p == 16) o += 1, m -= 1;
    }
    if (o != 0) return;
    // Without opening weight, thinning material moves units to the endgame.
    int q = white_side.count[QUEEN] + black_side.count[QUEEN];
    int r = white_side.count[ROOK] + black_side.count[ROOK];
    int b = white_side.count[BISHOP] + black_side.count[BISHOP];
    int kn = white_side.count[KNIGHT] + black_side.count[KNIGHT];
    int mw = material_without_king(&white_side) >> 8, mb = material_without_king(&black_side) >> 8;
    int total = mw + mb;
    bool steps[4] = {q < 2, (q < 2 && r < 4) || (n < 24 && total < 60),
                     (q == 0 && r < 3) || (n < 16 && total < 40), n < 8 && total < 20};
    for (bool step : steps)
        if (step) m -= 1, e += 1;
    int larger = mw > mb ? mw : mb, smaller = mw > mb ? mb : mw;
    if (e == 3 && ((white_side.sliders | black_side.sliders) == 0 || (q == 0 && r == 0 && b + kn <= 2) ||
                   larger - smaller > 5))
        e = 4, m = 0;
}

// Returns the ending code of the material on the board.
static int find_ending() {
    const SideRecord *lone = has_king_only(&white_side)   ? &white_side
                             : has_king_only(&black_side) ? &black_side
                                                          : nullptr;
    if (lone) {
        const SideRecord *s = lone->other;
        if (s->count[PAWN] == 0) {
            if (s->count[QUEEN] == 0 && s->count[ROOK] == 0 && s->count[BISHOP] <= 1)
                return s->count[BISHOP] == 1 && s->count[KNIGHT] >= 1 ? END_KBNK : 0;
            return END_MATING;
        }
        if (s->count[PAWN] == 1 && s->count[0] == 2) return END_KPK;
    }
    if (white_side.count[0] == 2 && black_side.count[0] == 2 && white_side.count[PAWN] == 0 &&
        black_side.count[PAWN] == 0 && white_side.material != black_side.material) {
        const SideRecord *weak = white_side.material < black_side.material ? &white_side : &black_side;
        if (weak->count[ROOK] == 1 && weak->other->count[QUEEN] == 1) return END_KQKR;
    }
    return 0;
}

void compute_game_stage() {
    int o, m, e;
    measure_stage(o, m, e);
    // Log a change of the weights.
    if (o != stage_open || m != stage_middle || e != stage_end) log_print("GAME STAGE: %d %d %d", o, m, e);
    stage_open = o, stage_middle = m, stage_end = e;
    // The special endings.
    ending_code = find_ending();
}

// Tells whether the opening or middlegame weighs more than the endgame.
static bool before_endgame() { return stage_end < stage_open + stage_middle; }

// Tells whether the endgame weighs more than the opening and middlegame.
static bool in_endgame() { return stage_open + stage_middle < stage_end; }

// Keeps a bishop off the squares in front of its unmoved centre pawns.
static void adjust_bishop(PieceRecord *rec, const SideRecord *own) {
    if (!before_endgame()) return;
    bool white = own->colour == WHITE;
    if (own_pawn_on(own, white ? SQ_D2 : SQ_D7))
        rec->square_value[white ? SQ_D3 : SQ_D6] = BLOCKED_DEVELOPMENT;
    if (own_pawn_on(own, white ? SQ_E2 : SQ_E7))
        rec->square_value[white ? SQ_E3 : SQ_E6] = BLOCKED_DEVELOPMENT;
}

// Keeps a knight off the square in front of the c-pawn in a closed opening.
static void adjust_knight(PieceRecord *rec, const SideRecord *own) {
    if (!before_endgame() || !(opening_class & OPN_CLOSED)) return;
    bool white = own->colour == WHITE;
    if (own_pawn_on(own, white ? SQ_C2 : SQ_C7))
        rec->square_value[white ? SQ_C3 : SQ_C6] = BLOCKED_DEVELOPMENT;
}

// Shapes a pawn's centre values and values a pawn far from its king like an endgame pawn.
static void adjust_pawn(int number, PieceRecord *rec, const SideRecord *own) {
    int *v = rec->square_value;
    // Centre squares in the opening and middlegame.
    if (before_endgame()) {
        bool white = own->colour == WHITE;
        int d4 = white ? SQ_D4 : SQ_D5, e4 = white ? SQ_E4 : SQ_E5, c4 = white ? SQ_C4 : SQ_C5;
        int d3 = white ? SQ_D3 : SQ_D6, c3 = white ? SQ_C3 : SQ_C6;
        if ((opening_class & OPN_CLOSED) && v[e4] > v[d4]) v[d4] = v[e4];
        if (own_pawn_on(own, d4)) v[c4] = v[d4];
        if (own_pawn_on(own, d3)) v[c3] = v[d3];
    }
    // A pawn on the other wing from its king.
    if (stage_open != 0) return;
    int kf = king_record(own)->square % 10, pf = rec->square % 10;
    int ef = king_record(own->other)->square % 10;
    if (!((kf < 4 && pf > 5) || (kf > 5 && pf < 4))) return;
    for (int i = 0; i < stage_middle; i++)
        add_stage_table(number, -2);
    if (((ef < 4 && pf < 4) || (ef > 5 && pf > 5)) && stage_end < 4)
        for (int i = 0; i < 4 - stage_end; i++)
            add_stage_table(number, 3);
}

// Draws the king in front of the enemy's passed pawns in the endgame.
static void adjust_king(PieceRecord *rec, const SideRecord *own) {
    if (!in_endgame()) return;
    const SideRecord *enemy = own->other;
    int w = 1 << stage_end;
    uint32_t passed = passed_pawns(enemy);
    while (int slot = pop_slot(passed)) {
        const PieceRecord *pawn = slot_record(enemy, slot);
        log_print("ANALYSK(%s): block %sP at %s", colour_letter(own), colour_letter(enemy),
                  square_text(pawn->square));
        int v = pawn->square_value[pawn->square];
        for (int t = pawn->square + enemy->forward; board_at(t) != BORDER; t += enemy->forward) {
            rec->square_value[t] += w + v;
            rec->square_value[t - 1] += w + v / 2;
            rec->square_value[t + 1] += w + v / 2;
        }
    }
}

// Adds w + v to the squares behind a passed pawn, seen from the side moving it.
static void reward_behind(PieceRecord *rec, const PieceRecord *pawn, int forward) {
    int v = pawn->square_value[pawn->square], w = 1 << stage_end;
    for (int t = pawn->square - forward; board_at(t) != BORDER; t -= forward)
        rec->square_value[t] += w + v;
}

// Rewards rooks on open files and behind passed pawns.
static void adjust_rook(PieceRecord *rec, const SideRecord *own) {
    const SideRecord *enemy = own->other;
    // Files without own pawns, more so without any pawn.
    if (stage_middle > 0) {
        for (int x = 0; x < 8; x++) {
            if (own->pawn_files & (1u << x)) continue;
            int bonus = (1 << stage_middle) + (enemy->pawn_files & (1u << x) ? 0 : stage_middle);
            for (int q = x + 1; q <= x + 91; q += 10)
                rec->square_value[q] += bonus;
        }
    }
    if (stage_end <= 0) return;
    // Behind the own passed pawns, then behind the enemy's.
    const SideRecord *sides[2] = {own, enemy};
    for (const SideRecord *side : sides) {
        uint32_t passed = passed_pawns(side);
        while (int slot = pop_slot(passed)) {
            const PieceRecord *pawn = slot_record(side, slot);
            log_print("ANALYSR(%s): get behind %sP at %s", colour_letter(own), colour_letter(side),
                      square_text(pawn->square));
            reward_behind(rec, pawn, side->forward);
        }
    }
}

// Applies the adjustment of the piece's current type.
static void adjust_piece(int number) {
    PieceRecord *rec = piece_table[number];
    const SideRecord *own = side_of(number);
    switch (rec->code & TYPE_MASK) {
    case BISHOP:
        adjust_bishop(rec, own);
        break;
    case KNIGHT:
        adjust_knight(rec, own);
        break;
    case PAWN:
        adjust_pawn(number, rec, own);
        break;
    case KING:
        adjust_king(rec, own);
        break;
    case ROOK:
        adjust_rook(rec, own);
        break;
    default:
        break;
    }
}

int prepare_evaluation() {
    // Take every piece's old value out of its side's placement and rebuild its table.
    for (int n = 1; n <= 32; n++) {
        PieceRecord *rec = piece_table[n];
        if (rec->square == 0) continue;
        side_of(n)->placement -= rec->square_value[rec->square];
        for (int &v : rec->square_value)
            v = 0;
        for (int i = 0; i < stage_open; i++)
            add_stage_table(n, 1);
        for (int i = 0; i < stage_middle; i++)
            add_stage_table(n, 2);
        for (int i = 0; i < stage_end; i++)
            add_stage_table(n, 3);
    }
    // Adjust by type, then put the new value into the placement.
    for (int n = 1; n <= 32; n++) {
        PieceRecord *rec = piece_table[n];
        if (rec->square == 0) continue;
        adjust_piece(n);
        side_of(n)->placement += rec->square_value[rec->square];
    }
    // Remember the stage of this set-up.
    int now[4] = {stage_open, stage_middle, stage_end, ending_code};
    int changed = 0;
    for (int i = 0; i < 4; i++)
        if (now[i] != last_stage[i]) changed = 1;
    if (changed)
        for (int i = 0; i < 4; i++)
            last_stage[i] = now[i];
    // The lazy margin grows with the endgame weight.
    lazy_margin = LAZY_MARGIN_STEP * stage_end - LAZY_MARGIN_OFFSET;
    if (lazy_margin < MIN_LAZY_MARGIN) lazy_margin = MIN_LAZY_MARGIN;
    if (lazy_margin > MAX_LAZY_MARGIN) lazy_margin = MAX_LAZY_MARGIN;
    return changed;
}
