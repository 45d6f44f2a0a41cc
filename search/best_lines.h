// Several best lines (MultiPV): the N best root moves of an iteration, each with its
// own exact score and variation, best first.
//
// With one line the root iteration is the plain principal-variation search.  With
// several, every root move is searched with a full window until N lines are known;
// after that a move is first tried with a null window at the N-th line's score and
// searched with a full window again only when it beats it.  The working lines of the
// running iteration are kept sorted, and the root list mirrors them: its first slots
// hold the lines' root moves in their order, so the next iteration starts with them.
//
// Only a complete iteration's lines are shown and played: an iteration cut short (input,
// the clock, the time rule between root moves) leaves the lines of the last complete one,
// and the engine plays their first move.  A book root list keeps one line: the book's
// moves are a random cut for play, not a ranking.
#pragma once

#include <cstdint>

#include "position/board.h"
#include "search/search_state.h"

// ---- Sizes ----------------------------------------------------------------
constexpr int MAX_MULTI_PV = 64;

// ---- Records --------------------------------------------------------------
struct BestLine {
    MoveRecord move;         // the root move, as it stood in the root list
    MoveRecord reply;        // the opponent's best reply (the ponder move); all zero for none
    int score;               // exact, from the root side's point of view
    int length;              // entries in moves
    uint32_t moves[PV_ROWS]; // the variation, root move first, entries as pv_table holds them
};

// ---- Globals --------------------------------------------------------------
extern int multi_pv;     // lines asked for, 1..MAX_MULTI_PV
extern int lines_wanted; // lines the running search keeps
extern int line_count;   // lines of the last complete iteration
extern int lines_depth;  // that iteration's depth
extern BestLine best_lines[MAX_MULTI_PV];

// ---- Operations -----------------------------------------------------------
// Sets the number of lines asked for, clamped into 1..MAX_MULTI_PV.
void set_multi_pv(long count);
// Starts a search that keeps the given number of lines (none known yet).
void start_lines(int wanted);
// Starts an iteration: no working lines yet.
void start_iteration_lines();
// Tells whether the iteration already holds all the lines the search keeps.
bool lines_full();
// Returns the score of the iteration's last working line (the window's floor once full).
int lines_floor();
// Returns the place (0 = first) a score takes among the working lines, or -1 for none.
int line_place(int score);
// Puts a root move with its exact score at a place of the working lines, its variation taken
// from the root column of pv_table; true when the last line dropped out to make room.
bool insert_line(int place, const MoveRecord *move, const MoveRecord *reply, int score);
// Writes the last complete line of a root move into the root column of pv_table, so that
// its search follows it first; an empty variation when the move had no line.
void follow_line(const MoveRecord *move);
// Makes the iteration's working lines the lines of the last complete iteration.
void finish_iteration_lines(int depth);
// Writes a line's variation into the root column of pv_table.
void load_root_variation(const BestLine &line);
// Keeps the lines of an interrupted ponder search, and puts them back for its resumption.
void save_lines();
void restore_lines();
