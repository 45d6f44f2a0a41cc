// Search state shared by every search file: the depths and bounds of the
// current search, the node result convention, the principal variation, the
// abort test and the draw test.  The score scale and the search flag words are
// common/codes.h's; ply and root_ply live beside the move stack.
//
// A node never returns a number: it returns the move_stack index of its
// result record (the record at ply_first[ply] when the node ends), whose
// score and flags carry the outcome.  The parent negates that score into the
// record of the move it searched (take_child_score).
#pragma once

#include <cstdint>

#include "common/codes.h"
#include "position/board.h"
#include "position/move_stack.h"

// ---- Sizes ----------------------------------------------------------------
constexpr int SEARCH_PLIES = 61; // per-ply arrays, plies 0..60
constexpr int PV_ROWS = 61;      // pv_table rows 0..60
constexpr int PV_SIZE = PV_ROWS * (PV_ROWS + 1) / 2;
constexpr int MAX_SEARCH_PLY = 60;    // max_ply at the start of a search
constexpr int DEEPEST_ITERATION = 58; // no iteration is deeper
constexpr int STACK_RESERVE = 900;    // a node whose list would start this high is a leaf

extern int max_ply;
extern int iteration_depth;
extern int saved_depth;

extern int root_alpha;
extern int root_mate_bound;
extern int root_beta_first;
extern int root_cursor;
extern int root_list_base; // the root list is move_stack[root_list_base + 1 ..] (the front ends' reports)
extern int previous_score;
extern int best_changed_depth;
extern int first_move_only;
extern int stop_iterating;

extern long ponder_credit; // ms a ponder search already spent on this move
extern int easy_depth;
extern int ponder_interrupted;

// The root moves a search may choose from ("searchmoves"; none: all), each as
// root_choice_of gives it.
constexpr int MAX_ROOT_CHOICES = 256;
extern int root_choice_count;
extern uint32_t root_choices[MAX_ROOT_CHOICES];

// Each entry is a move as pv_entry_of writes it: the move code with the promotion bits above it.
extern uint32_t pv_table[PV_SIZE];
extern uint32_t check_set[SEARCH_PLIES];

// ---- Operations -----------------------------------------------------------
// Enters the next ply: the list base moves past the current ply's list.
void ply_up();
// Leaves the current ply: the list base moves back to the lower ply's list.
void ply_down();
// Sets SF_ABORT when input arrived or the clock says the move is over.
void abort_test();
// Returns a move's code with its promotion bits above it: one number per root move.
inline uint32_t root_choice_of(const MoveRecord *m) { return full_code_of(m); }
// Returns the variation entry of a move: its full code, so that a variation names the piece a
// pawn becomes.
inline uint32_t pv_entry_of(const MoveRecord *m) { return full_code_of(m); }
// Returns the move code of a move record index.
int move_code_at(int index);
// Returns the move code of the variation entry this node follows from the node at pv_ply.
int pv_move_for(int pv_ply);
// Starts the current node's variation with the move index (0: none) and appends the child's.
void pv_update(int index);
// Stores the negated child score into the searched move and returns it.
int take_child_score(int child_index, int move_index);
// Tells (1) whether the current position is a draw by repetition or by 100 reversible plies.
int is_repetition();
// Fills check_set[ply]: the king's attackers plus a piece that just captured next to the king.
uint32_t fill_check_set();
