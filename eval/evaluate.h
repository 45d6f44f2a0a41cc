// Static evaluation from the side to move's point of view.
//
// Two layers: a cheap material layer with endgame rules, bounds and drawish
// scalings decides the lazy exit; the positional layer (placement, pawns, pieces,
// kings, pins, hanging pieces) is clamped to plus or minus lazy_margin, which is
// what makes that exit sound.  Recognised endings replace the positional layer.
#pragma once

#include <cstdint>

struct SideRecord;

// ---- Constants ------------------------------------------------------------
constexpr int LONE_KING_BONUS = 448;
constexpr int DRAWISH_LIMIT = 1104; // material edges below this are halved in drawish endings
// clang-format off
constexpr int kbnk_table[8][8] = {  // row 0 = rank 8, column 0 = the a-file
    {-9, -9, -5, -2, -1,  0,  1,  1},
    {-9, -5, -2,  0,  1,  2,  2,  1},
    {-5, -2,  2,  2,  3,  3,  2,  0},
    {-2,  0,  2,  4,  4,  3,  1, -1},
    {-1,  1,  3,  4,  4,  2,  0, -2},
    { 0,  2,  3,  3,  2,  2, -2, -5},
    { 1,  2,  2,  1,  0, -2, -5, -9},
    { 1,  1,  0, -1, -2, -5, -9, -9},
};
// clang-format on

// ---- The terms of the two layers --------------------------------------------
// Each layer is a sum of terms, all from the side to move's point of view.  The classic
// evaluation takes them whole; the strong profile (SP_EVAL_WEIGHTS) weighs each by a
// middlegame and an endgame weight (TERM_WEIGHT_ONE is 1) blended by stage_end, and adds the
// numbers of each kind of piece, which the classic one leaves out.  The material terms are
// weighed before the lazy exit, the positional ones before the clamp.
constexpr int TERM_DAMPING = 0;      // the material edge damped in the opening
constexpr int TERM_THREATS = 1;      // pieces of the side to move en prise
constexpr int TERM_RACE = 2;         // far-advanced and unstoppable pawns
constexpr int TERM_PAWN_COUNT = 3;   // pawns, knights, bishops, rooks, queens more than the
constexpr int TERM_KNIGHT_COUNT = 4; // other side, each counted as a pawn
constexpr int TERM_BISHOP_COUNT = 5;
constexpr int TERM_ROOK_COUNT = 6;
constexpr int TERM_QUEEN_COUNT = 7;
constexpr int MATERIAL_TERMS = 8;
constexpr int TERM_ATTACKS = 8; // enemy material attacked, in the endgame
constexpr int TERM_PLACEMENT = 9;
constexpr int TERM_PAWNS = 10;
constexpr int TERM_PIECES = 11;
constexpr int TERM_KING = 12;
constexpr int TERM_PINS = 13;
constexpr int TERM_HANGING = 14;
constexpr int EVAL_TERMS = 15;
constexpr int TERM_WEIGHT_ONE = 64;

struct TermWeights {
    int middlegame[EVAL_TERMS]; // at stage_end 0
    int endgame[EVAL_TERMS];    // at stage_end 4
};

// ---- Globals --------------------------------------------------------------
extern const TermWeights strong_weights; // eval/weights.cpp, fitted by zornet-evalfit
extern long stat_eval;                   // every call
extern long stat_evalpos;                // calls that reach the positional layer
extern long stat_eval_plies;             // sum of the search ply over all calls

// ---- Operations -----------------------------------------------------------
// Scores the position for the side to move within the window (alpha, beta).
int evaluate(int alpha, int beta);
// Returns the bounded material layer of the side to move (threats, race, lone king, scalings).
int material_layer();
// Fills terms (EVAL_TERMS of them, none weighed, the positional ones unclamped) for the side
// to move and returns its material difference with the lone-king bonuses: the material layer
// is that plus the material terms, before its scalings and bounds.
int evaluation_terms(int *terms);
// Returns the side's pieces of the set that are lost to a pin or a skewer.
uint32_t xray_losses(const SideRecord *side, uint32_t set);
// Drives the lone king of the side toward a corner of the bishop's colour.
int kbnk_score(const SideRecord *side);
// Rewards the king that escorts its pawn in king and pawn against king.
int kpk_score(const SideRecord *side, bool to_move);
// Scores king and queen against king and rook for the side.
int kqkr_score(const SideRecord *side);
// Drives the lone king to the edge and the strong king toward it.
int mating_score();
