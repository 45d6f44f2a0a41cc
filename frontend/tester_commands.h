// Commands for engine testers, given as the program's first argument, and the
// answers to --help and --version; all of them run before the normal start-up.
//
// bench searches a fixed set of positions to a fixed depth; its total node count
// is the search's signature.  perft counts the leaves of the move tree.  epd runs
// a best-move / avoid-move test suite at a fixed time a position.  Each prints to
// standard output and returns the exit status: 0, or USAGE_STATUS with a usage line
// on standard error when its arguments are junk.  The zornet-bench and zornet-perft
// tools are thin wrappers around the same runners.
#pragma once

// ---- Constants ------------------------------------------------------------
constexpr int NOT_A_TESTER_COMMAND = -1; // tester_command's answer for a normal start
constexpr int USAGE_STATUS = 2;          // the exit status after junk arguments
constexpr int BENCH_DEFAULT_DEPTH = 9;
constexpr int PERFT_DEEPEST = 20;
constexpr double EPD_DEFAULT_SECONDS = 1.0;
constexpr double EPD_LONGEST_SECONDS = 3600.0;
constexpr int EPD_MOST_JOBS = 64;

// ---- Operations -----------------------------------------------------------
// Runs the tester command or answer the arguments name; its exit status, or
// NOT_A_TESTER_COMMAND when the program starts as usual.
int tester_command(int argc, char **argv);
// Searches the bench positions to depth and prints each, the total, "N nodes N nps" and
// "Bench: N" last; returns 0.
int run_bench(int depth);
// Runs perft: the arguments after the command word ("FEN|startpos DEPTH [divide]"), the
// program's name for the usage line; the exit status.
int perft_command(int count, char **words, const char *program);
// Runs an EPD suite: the arguments after the command word ("FILE [SECONDS] [--jobs N]"),
// the program's name for the usage line; the exit status.
int epd_command(int count, char **words, const char *program);
// Notes a thinking update of the running suite search (show_thinking's number: the place
// of the best move, 0 at the start of a search); nothing when no suite runs.
void note_suite_choice(int number);
// Reads the FEN fields at the start of a text: a placement of eight ranks of eight squares,
// then, each when present, the side to move (w, b), the castling field (-, or some of KQkq)
// and the en-passant field (-, or a square on the third or sixth rank).  Returns where the
// fields read end and counts them, or nullptr for a malformed placement.
const char *read_fen_shape(const char *text, int *fields);
// Keeps the searches from input: they poll standard input, and a line or the end of input
// would cut them short, so they read from an empty pipe that stays open.
void quiet_input();
// Sets up a FEN (placement, side, castling, en passant) or "startpos" as the game position
// at ply 0, as a GUI's set-up does, with its legal list; false for a text that is no
// playable position (the game is then an empty board).
bool set_up_tester_position(const char *fen);
