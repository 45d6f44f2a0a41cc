// Game stage weights and the evaluation set-up before a search.
//
// The stage is measured once per turn as three weights that add up to 4.  Before
// every search each piece gets its own piece-square table, the weighted sum of
// three stage templates plus adjustments for pawns, passed pawns, the kings' wings
// and the opening class; placement keeps the side sums up to date from then on.
#pragma once

#include "common/ports.h"

#include "common/codes.h"

// ---- Constants ------------------------------------------------------------
// ending_code values.
constexpr int END_KPK = 0x41;
constexpr int END_MATING = 0x80;
constexpr int END_KBNK = 0x81;
constexpr int END_KQKR = 0x21;

constexpr int STAGE_BLOCKS = 3; // opening, middlegame, endgame
constexpr int STAGE_TYPES = 6;  // king, queen, rook, bishop, knight, pawn
constexpr int MIN_LAZY_MARGIN = 384;
constexpr int MAX_LAZY_MARGIN = 832;

// ---- Globals --------------------------------------------------------------
// stage_open, stage_middle, stage_end and ending_code are common/codes.h's.
extern int last_stage[4]; // the weights and ending_code of the previous set-up
extern int lazy_margin;
// Templates by block, type, row (0 = the piece's far rank) and file.
extern const signed char stage_templates[STAGE_BLOCKS][STAGE_TYPES][8][8];

// ---- Operations -----------------------------------------------------------
// compute_game_stage is declared in common/ports.h, since the game refresh calls it.
// Builds the piece-square tables before a search; 1 when the stage changed (stored scores are then stale).
int prepare_evaluation();
// Adds template block |k| of the piece's type to its square values (subtracts when k < 0).
void add_stage_table(int number, int k);
