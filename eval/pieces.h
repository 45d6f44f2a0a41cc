// Piece activity and king safety, scored per side.
#pragma once

#include <cstdint>

struct SideRecord;

// ---- Constants ------------------------------------------------------------
// Score of the enemy king's surroundings by free squares and dominated squares (0..2), times 16.
constexpr int KING_ZONE_SCORE[3][3] = {{3, 6, 9}, {0, 3, 6}, {0, 1, 4}};

// ---- Operations -----------------------------------------------------------
// Returns the side's score for its queens, rooks, bishops and knights and the enemy king's zone.
int piece_terms(const SideRecord *side);
// Scores the squares around the enemy king that are free or dominated (heavy: the side's queens and rooks).
int king_zone_score(const SideRecord *side, uint32_t heavy);
// Returns the side's own king safety: castling, the pawn shield and the back rank.
int king_shelter(const SideRecord *side);
