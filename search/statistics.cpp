// Search counters and the statistics report written to the log after a search.
#include "search/statistics.h"

#include <cstring>

#include "common/codes.h"
#include "common/log.h"
#include "common/ports.h"
#include "eval/stage.h"
#include "position/board.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/ordering.h"
#include "search/search_state.h"

// A history entry whose share of the maximum is below this is reported as bad.
constexpr unsigned HISTORY_BAD_PERCENT = 16;

// The numerator stat_moves_searched has two divisors: this counter gives the first BRANCH ratio,
// stat_gen_nodes the second.
long stat_width_nodes = 0;
long stat_gen_nodes = 0;
long stat_list_moves = 0;
long stat_moves_searched = 0;
// A maximum, not a sum: ply_up raises it to the absolute ply, so it counts from ply 0 and not from
// root_ply.
long stat_max_ply = 0;
long stat_probes = 0, stat_hits = 0, stat_good = 0, stat_usable = 0, stat_worthless = 0;
long stat_null_tries = 0, stat_null_cuts = 0;
long stat_late_moves = 0;
long stat_lmr_q = 0, stat_lmr_d = 0;
long stat_lmr_reduced = 0, stat_lmr_by1 = 0, stat_lmr_by2 = 0, stat_lmr_by3 = 0, stat_lmr_killer = 0;
// Each sum and weight pair is a mean that is divided only in search_report, so both halves must be
// cleared together.
long stat_best_pos_sum = 0, stat_best_pos_weight = 0;
long stat_lmr_fail_sum = 0, stat_lmr_fail_weight = 0;
long stat_lmr_last_sum = 0, stat_lmr_last_weight = 0;

long stat_quies = 0;

void clear_search_counters() {
    stat_width_nodes = stat_gen_nodes = stat_list_moves = stat_moves_searched = stat_max_ply = 0;
    stat_probes = stat_hits = stat_good = stat_usable = stat_worthless = 0;
    stat_null_tries = stat_null_cuts = 0;
    stat_late_moves = stat_lmr_q = stat_lmr_d = 0;
    stat_lmr_reduced = stat_lmr_by1 = stat_lmr_by2 = stat_lmr_by3 = stat_lmr_killer = 0;
    stat_best_pos_sum = stat_best_pos_weight = 0;
    stat_lmr_fail_sum = stat_lmr_fail_weight = 0;
    stat_lmr_last_sum = stat_lmr_last_weight = 0;
    // This flag is shared search state, not a counter; left set, it would put the report's
    // asterisk beside the next search's depth.
    ponder_interrupted = 0;
}

void clear_node_counters() {
    // nodes_used_up compares stat_srch with the node limit, so clearing it also restarts the
    // allowance of a limited search.
    stat_quies = stat_gen = stat_captures = stat_srch = 0;
    stat_eval_plies = stat_evalpos = stat_eval = 0;
}

// Rounds x / n in unsigned arithmetic; 0 for n = 0.
static long avg(long x, long n) {
    if (n == 0) return 0;
    // Adding half the divisor rounds to nearest: 7 / 2 gives (7 + 1) / 2 = 4. A negative x would
    // wrap to a huge value, so callers pass counts.
    unsigned long ux = (unsigned long)x, un = (unsigned long)n;
    return (long)((ux + un / 2) / un);
}

// Rounds 100 x / n.
static long percent(long x, long n) { return avg(100 * x, n); }

// Writes the cut-off history of every square pair that has an entry.
static void history_dump() {
    char pair[8];
    // Squares are numbered ten to a row, a8 = 21 to h8 = 28 and then a7 = 31, so both loops also
    // cross border numbers such as 29 and 30, which is_playing_square drops.
    for (int from = SQ_A8; from <= SQ_H1; from++)
        for (int to = SQ_A8; to <= SQ_H1; to++) {
            unsigned entry = history_good[from][to];
            if (entry == 0 || !is_playing_square(from) || !is_playing_square(to)) continue;
            unsigned pc = history_percent(from, to);
            // The limit itself counts as good: 15 percent prints HBAD, 16 prints HIST.
            log_print("%s(%s): %5d (%8ld|%8ld)", pc < HISTORY_BAD_PERCENT ? "HBAD" : "HIST",
                      square_pair_text(from, to, pair), (int)pc, (long)entry, (long)history_max);
        }
}

// Only reads the counters, so it must run before they are cleared for another search.
void search_report() {
    int s0 = stage_open, s1 = stage_middle, s2 = stage_end;
    // Tree shape and node counts.
    log_print("PLY(%d%d%d): DEPTH%s%ld, MAX PLY %ld, AVG PLY %ld, AVG WIDTH %ld/%ld (%ld:%ld:%ld)", s0, s1,
              s2, ponder_interrupted ? "*" : " ", (long)iteration_depth, stat_max_ply,
              avg(stat_eval_plies, stat_eval), avg(stat_moves_searched, stat_gen_nodes),
              avg(stat_list_moves, stat_gen_nodes), avg(stat_best_pos_sum, stat_best_pos_weight),
              avg(stat_lmr_last_sum, stat_lmr_last_weight), avg(stat_lmr_fail_sum, stat_lmr_fail_weight));
    log_print("NODES(%d%d%d): gen=%ld srch=%ld quies=%ld eval=%ld evalpos=%ld", s0, s1, s2, stat_gen,
              stat_srch, stat_quies, stat_eval, stat_evalpos);
    // Branching factor.
    if (stat_width_nodes && stat_gen_nodes) {
        long m = stat_moves_searched, w = stat_width_nodes, g = stat_gen_nodes;
        // Integer arithmetic prints two decimals, cut off and not rounded: m = 8, w = 3 gives 2
        // and (800 - 600) / 3 = 66, hence 2.66. These divisions bypass avg, so the test above must
        // rule out zero divisors.
        log_print("BRANCH(%d%d%d): %ld.%02ld (%ld.%02ld) (%ld / %ld (%ld))", s0, s1, s2, m / w,
                  (100 * m - 100 * w * (m / w)) / w, m / g, (100 * m - 100 * g * (m / g)) / g, m, w, g);
    }
    // Hash table, null move and late-move reductions.
    if (stat_probes)
        log_print("HASH HITS(%d%d%d): %ld%% (%ld/%ld good=%ld usable=%ld worthless=%ld)", s0, s1, s2,
                  percent(stat_hits, stat_probes), stat_hits, stat_probes, stat_good, stat_usable,
                  stat_worthless);
    if (stat_null_tries)
        log_print("NULL(%d%d%d): %ld%% (%ld / %ld)", s0, s1, s2, percent(stat_null_cuts, stat_null_tries),
                  stat_null_cuts, stat_null_tries);
    // stat_lmr_q and stat_lmr_d are printed, not divided by; the line is left out while either is
    // zero.
    if (stat_late_moves && stat_lmr_d && stat_lmr_q)
        log_print("LMR(%d%d%d): %ld%% %ld Q>%ld D>%ld OK=%ld.%ld.%ld.%ld,%ld ", s0, s1, s2,
                  percent(stat_lmr_reduced, stat_late_moves), stat_late_moves, stat_lmr_q, stat_lmr_d,
                  stat_lmr_by1, stat_lmr_by2, stat_lmr_by3, 0L, stat_lmr_killer);
    // The cut-off history.
    log_print("HIST|HBAD(%d) -------------------------------------------", (game_ply + 1) / 2);
    // Neither clear function here resets history_good, so this list does not start afresh with the
    // counters.
    history_dump();
}
