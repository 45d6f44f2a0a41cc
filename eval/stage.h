// Game stage weights and the evaluation set-up before a search.
#pragma once

constexpr int END_KPK = 0x41;
constexpr int END_MATING = 0x80;
constexpr int END_KBNK = 0x81;
constexpr int END_KQKR = 0x21;

extern int stage_open;
extern int stage_middle;
extern int stage_end;
extern int ending_code;

// Sets the stage weights and ending_code from the material on the board.
void compute_game_stage();
// Builds the piece-square tables before a search; 1 when the stage changed.
int prepare_evaluation();
