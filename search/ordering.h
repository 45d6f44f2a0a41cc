// Move ordering: the node picker's ranks, the root order and selection, the
// killer moves, the cut-off history and the subtree-size table.
//
// pick_move ranks the principal-variation move first, then the hash or
// internal-iterative-deepening move, then the generator's early captures,
// four killers, and the remaining moves by best_move_nodes (the sizes of the
// subtrees in which the move was best).  history_good orders nothing: it
// steers the late-move reductions and is reported in the statistics.
#pragma once

#include <cstdint>

#include "search/search_state.h"

// ---- Ranks of pick_move ---------------------------------------------------
constexpr uint32_t RANK_PV = 0x7FFFFFFF;
constexpr uint32_t RANK_HASH = 0x7FFFFFFE;
constexpr uint32_t RANK_AFTER_KEY = 1;
constexpr uint32_t RANK_CAPTURE = 0x78000000;
constexpr uint32_t RANK_KILLER_0 = 0x74000000;
constexpr uint32_t RANK_KILLER_0_BEFORE = 0x73000000;
constexpr uint32_t RANK_KILLER_1 = 0x72000000;
constexpr uint32_t RANK_KILLER_1_BEFORE = 0x71000000;

// ---- best_move_nodes entry ------------------------------------------------
constexpr uint32_t NODES_COUNT_MASK = 0x0FFFFFFF;
constexpr uint32_t NODES_FAIL_HIGH = 0x10000000;

constexpr uint32_t HISTORY_LIMIT = 0xFFFFFF; // history_max above this halves the table

// ---- The strong profile's ordering (SP_HISTORY) ------------------------------
// Quiet moves after the killers come by a history of cut-offs that also remembers failures:
// the move that cut a node gains, the quiet moves tried before it lose, each entry moving
// toward plus or minus QUIET_HISTORY_LIMIT more slowly the nearer it is.  The counter move
// (the quiet move that last cut the node after the previous move) comes right after the killers.
constexpr int QUIET_HISTORY_LIMIT = 16384;
constexpr uint32_t RANK_COUNTER = 0x70000000;
constexpr uint32_t RANK_QUIET_BASE = 0x40000000;     // plus the history
constexpr uint32_t RANK_LOSING_CAPTURE = 0x3FFF0000; // after every quiet move
constexpr int MAX_TRIED_QUIETS = 64;                 // the quiet moves a node remembers for the update

extern uint32_t killers[SEARCH_PLIES][2];
extern uint32_t history_good[100][100];
extern uint32_t history_max;
extern uint32_t history_max_pair;
extern uint32_t best_move_nodes[33][100];
extern int quiet_history[3][100][100];  // by side number, from and to square
extern uint32_t counter_moves[33][100]; // by the previous move's piece and to square

// Clears the killers, the history and the subtree-size table for a new search.
void clear_ordering();
// Brings the next move to search to index; returns index, or 0 when the list is exhausted.
int pick_move(int index, int key, int key2);
// Arranges the root list before an iteration; returns its first slot.
int root_order();
// Brings the root move with the largest subtree-size entry to the cursor.
void root_select(int cursor);
// Remembers a quiet move that failed high as the newest killer of the ply.
void killer_update(int index);
// Adds weight to the cut-off history of a quiet move (index 0: the previous ply's move).
void history_update(int index, int weight);
// Rewards the quiet move at index that cut a node depth plies deep, punishes the quiet moves
// tried before it, and makes it the counter move of the previous move.
void quiet_history_update(int index, int depth, const int *tried, int tried_count);
// Returns the cut-off history of a square pair as a percentage of the largest entry.
unsigned history_percent(int from, int to);
// Credits a node's best move with the size of the node's subtree.
void node_count_update(int depth, int index, int alpha, int clamped_best, int beta, long nodes);
// Returns a random number 0..n-1 (seeded on first use from ZORNET_SEED, else the clock).
int random_below(int n);
