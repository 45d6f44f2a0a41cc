// Shared set-up for the unit tests.
#pragma once

// Runs the engine's one-time start-up (records, tables, keys) once per process.
void start_engine();
// Sets up a FEN (or "startpos") as the game position at ply 0, with the side to
// move as the FEN says (black to move: white passes first), and generates the
// ply-0 legal list.  Always true: the Forsyth reader refuses no text, it skips
// what it cannot place.
bool setup_position(const char *fen);
