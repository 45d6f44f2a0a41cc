// Shared fixtures of the search tests: a position with a cleared table, a
// search run the way think runs it, and a brute-force mate oracle that uses
// only the position core (so it checks the search independently).
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "eval/stage.h"
#include "frontend/commands.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/alpha_beta.h"
#include "search/budget.h"
#include "search/hash_table.h"
#include "search/iterate.h"
#include "search/ordering.h"
#include "search/search_state.h"
#include "search/statistics.h"
#include "tests/move_text.h"
#include "tests/position_support.h"
#include "tests/test_support.h"

// Gives the engine an empty table of at least a few thousand entries.
inline void use_empty_table() {
    static HashEntry *fallback = nullptr;
    if (!hash_table || hash_size < 4) {
        hash_allocate(1);
        if (!hash_table || hash_size < 4) {
            constexpr long FALLBACK_ENTRIES = 1L << 16;
            if (!fallback) fallback = (HashEntry *)calloc(FALLBACK_ENTRIES, sizeof(HashEntry));
            hash_table = fallback;
            hash_size = FALLBACK_ENTRIES;
        }
    }
    for (long i = 0; i < hash_size; i++)
        hash_table[i] = HashEntry{0, HASH_EMPTY_BITS};
    search_options |= SO_HASH;
}

// Sets up a FEN for a search capped at cap plies, with a fresh table and the usual options.
inline bool search_position(const char *fen, int cap, uint32_t flags = GF_SET_UP) {
    if (!setup_position(fen)) return false;
    game_flags = flags;
    engine_side = 0;
    search_flags = 0;
    search_options = SO_START;
    search_limits.depth = cap;
    time_limit = 0;
    ponder_credit = 0;
    easy_depth = 0;
    use_empty_table();
    return true;
}

// Runs one search from the game position as think does; returns a copy of the best root record.
inline MoveRecord run_root_search() {
    ply_up();
    int r = run_search();
    MoveRecord best = *move_stack[r];
    ply_down();
    root_ply = ply;
    return best;
}

// Opens a root iteration over the game position as the search driver does, without its book
// and time set-up: the root list generated, the counters and the ordering tables cleared.
inline void open_root_iteration() {
    ply_up();
    search_flags &= ~SF_ABORT;
    search_flags |= SF_SEARCHING;
    root_ply = ply;
    clear_search_counters();
    clear_ordering();
    iteration_depth = ply;
    max_ply = MAX_SEARCH_PLY;
    clear_node_counters();
    generate_moves(SELECT_ALL, 1);
}

// Closes the root iteration that open_root_iteration opened.
inline void close_root_iteration() {
    search_flags &= ~SF_SEARCHING;
    ply_down();
    root_ply = ply;
    ponder_credit = 0;
}

// Plays a move into the game as the main loop does, with the new ply-0 list.
inline void play_game_move(const char *text) {
    int slot = game_slot(text);
    if (slot == 0) return;
    redo_limit = 0;
    play_move(slot);
    set_sides();
    generate_moves(SELECT_ALL, 1);
}

// Returns "e2e4" for a record (with the promotion letter); the text lasts until the next call.
inline const char *move_name(const MoveRecord &m) {
    static std::string text;
    text = record_text(m);
    return text.c_str();
}

bool oracle_defender_lost(int n);

// Tells whether the side to move can mate within n moves (brute force).
inline bool oracle_mates_within(int n) {
    if (n == 0) return false;
    int first = generate_moves(SELECT_ALL, 1), count = ply_count[ply];
    for (int slot = first; slot < first + count; slot++) {
        if (move_stack[slot]->flags & MF_NONE) continue;
        bool found = false;
        if (make_move(slot)) {
            flip_side(+1);
            ply_up();
            found = oracle_defender_lost(n);
            ply_down();
            flip_side(-1);
        }
        unmake_move();
        if (found) return true;
    }
    return false;
}

// Tells whether the side to move is mated now or every reply allows mate within n - 1 moves.
inline bool oracle_defender_lost(int n) {
    int first = generate_moves(SELECT_ALL, 1), count = ply_count[ply];
    bool in_check = king_attacked(side_to_move), any_legal = false;
    for (int slot = first; slot < first + count; slot++) {
        if (move_stack[slot]->flags & MF_NONE) continue;
        bool holds = false;
        if (make_move(slot)) {
            any_legal = true;
            flip_side(+1);
            ply_up();
            holds = !oracle_mates_within(n - 1);
            ply_down();
            flip_side(-1);
        }
        unmake_move();
        if (holds) return false;
    }
    return any_legal || in_check;
}

// Tells whether the move (given as "e2e4") from the game position forces mate within n moves.
inline bool oracle_move_mates(const char *move, int n) {
    int slot = game_slot(move);
    if (slot == 0) return false;
    bool lost = false;
    if (make_move(slot)) {
        flip_side(+1);
        ply_up();
        lost = oracle_defender_lost(n);
        ply_down();
        flip_side(-1);
    }
    unmake_move();
    return lost;
}

// Tells whether the side to move in the game position mates within n moves.
inline bool oracle_mates_within_from_game(int n) {
    ply_up();
    bool found = oracle_mates_within(n);
    ply_down();
    return found;
}

// Makes a ply-0 move at ply 1 as a root move and searches the reply node;
// returns the reply node's result record (scored for the side to reply).
inline MoveRecord child_result(const char *move, int depth, int alpha = -INFINITE_SCORE,
                               int beta = INFINITE_SCORE) {
    MoveRecord result{};
    int slot = game_slot(move);
    if (slot == 0) return result;
    search_flags |= SF_SEARCHING;
    ply_up();
    root_ply = ply;
    ply_count[ply] = 0;
    ply_key[ply] = hash_key;
    max_ply = MAX_SEARCH_PLY;
    if (make_move(slot)) result = *move_stack[search(depth, alpha, beta, 0)];
    unmake_move();
    ply_down();
    root_ply = ply;
    search_flags &= ~SF_SEARCHING;
    return result;
}
