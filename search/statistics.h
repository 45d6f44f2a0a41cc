// Search statistics: the counters of one search and their report in the log.
//
// Counters marked per search are cleared by every run_search, also when a
// ponder search is resumed; the node counters (stat_gen, stat_srch,
// stat_captures, stat_quies and the evaluation counts) only when a new search
// starts, so after a ponder hit they include the ponder search.
#pragma once

#include "eval/evaluate.h"

// ---- Per-search counters ----------------------------------------------------
extern long stat_width_nodes;
extern long stat_gen_nodes;
extern long stat_list_moves;
extern long stat_moves_searched;
extern long stat_max_ply;
extern long stat_probes, stat_hits, stat_good, stat_usable, stat_worthless;
extern long stat_null_tries, stat_null_cuts;
extern long stat_late_moves;
extern long stat_lmr_q, stat_lmr_d;
extern long stat_lmr_reduced, stat_lmr_by1, stat_lmr_by2, stat_lmr_by3, stat_lmr_killer;
extern long stat_best_pos_sum, stat_best_pos_weight;
extern long stat_lmr_fail_sum, stat_lmr_fail_weight;
extern long stat_lmr_last_sum, stat_lmr_last_weight;

// ---- Node counters ------------------------------------------------------------
extern long stat_quies;
// stat_eval, stat_evalpos and stat_eval_plies are kept by the evaluation (eval/evaluate.h).

// Clears the counters that describe one search (not the node counters).
void clear_search_counters();
// Clears the node counters at the start of a new search.
void clear_node_counters();
// Writes the statistics report of the finished search to the log.
void search_report();
