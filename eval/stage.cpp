// Placeholder until the evaluation lands.
#include "eval/stage.h"

int stage_open = 0;
int stage_middle = 0;
int stage_end = 0;
int ending_code = 0;

void compute_game_stage() {}
int prepare_evaluation() { return 0; }
