// zornet-perft "<FEN>|startpos" <depth> [divide]: the engine's perft (zornet perft) under
// its older name, for scripts that compare builds with older commits.
#include "frontend/tester_commands.h"

int main(int argc, char **argv) { return perft_command(argc - 1, argv + 1, "zornet-perft"); }
