// Placeholder until the evaluation lands: material balance only.
#include "eval/evaluate.h"
#include "position/board.h"

int evaluate(int, int) { return side_to_move->material - opponent->material; }
