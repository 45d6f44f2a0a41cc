// Thinking control: the engine's move, pondering and the ponder hit.
#pragma once

// Searches the game position; returns a ply-0 move slot or a command code.
int think();
// Searches on the opponent's time; returns the reply code (0 without input).
int ponder();
// Tells a running or pondering search about a code that arrived as input.
void ponder_hit(int code);
