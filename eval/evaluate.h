// Static evaluation from the side to move's point of view.
#pragma once

// Scores the position for the side to move within the window (alpha, beta).
int evaluate(int alpha, int beta);
