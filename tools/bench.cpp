// Bench: searches a fixed set of positions to a fixed depth with the book off
// and prints the nodes (moves made), time and speed of each and in total.  The
// total node count is the search's signature: the same binary gives the same
// count on every run, and a change of search or evaluation changes it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "book/book.h"
#include "common/codes.h"
#include "eval/stage.h"
#include "notation/forsyth.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/start_up.h"
#include "search/budget.h"
#include "search/hash_table.h"
#include "search/iterate.h"
#include "search/search_state.h"

// Tunables of the bench.
constexpr int DEFAULT_DEPTH = 9;
constexpr long TABLE_MEGABYTES = 16;

// Openings, middlegames, tactics and endgames.
static const char *const bench_positions[] = {
    "startpos",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq - 0 1",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    "2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1P5/8 w - - 0 1",
    "1nk1r1r1/pp2n1pp/4p3/q2pPp1N/b1pP1P2/B1P2R2/2P1B1PP/R2Q2K1 w - - 0 1",
    "2kr1bnr/pbpq4/2n1pp2/3p3p/3P1P1B/2N2N1Q/PPP3PP/2KR1B1R w - - 0 1",
    "3rr1k1/pp3pp1/1qn2np1/8/3p4/PP1R1P2/2P1NQPP/R1B3K1 b - - 0 1",
    "2r1nrk1/p2q1ppp/bp1p4/n1pPp3/P1P1P3/2PBB1N1/4QPPP/R4RK1 w - - 0 1",
    "r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - - 0 1",
    "r2q1rk1/4bppp/p2p4/2pP4/3pP3/3Q4/PP1B1PPP/R3R1K1 w - - 0 1",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
    "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1",
    "r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 0",
    "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - 0 1",
    "4b3/p3kp2/6p1/3pP2p/2pP1P2/4K1P1/P3N2P/8 w - - 0 1",
    "8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1",
    "8/5pk1/6p1/8/3R4/6P1/5PK1/1r6 w - - 0 1",
    "8/8/8/4k3/8/3K4/4P3/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1",
    "8/8/1p1k4/1P6/2K5/8/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
};

// Sets up a position as the front end does after a set-up, with its legal list at ply 0.
static void set_up(const char *fen) {
    search_flags = 0;
    set_up_game(fen);
    game_flags = GF_SELECTIVE; // book off, no thinking output
    compute_game_stage();
    book_class(); // the class the game would have: the closed-opening tables apply as in play
    update_activity();
    hash_mark_empty();
}

int main(int argc, char **argv) {
    int depth = DEFAULT_DEPTH;
    if (argc > 2 && strcmp(argv[1], "-d") == 0) depth = atoi(argv[2]);
    if (depth < 1 || depth > DEEPEST_ITERATION) {
        fprintf(stderr, "usage: zornet-bench [-d depth]   (depth 1..%d, default %d)\n", DEEPEST_ITERATION,
                DEFAULT_DEPTH);
        return 2;
    }
    // The searches poll standard input, and a line or the end of input would cut them short:
    // the bench reads from an empty pipe that stays open, so every run searches the same tree.
    int quiet[2];
    if (pipe(quiet) == 0) dup2(quiet[0], 0);
    start_position();
    hash_allocate(TABLE_MEGABYTES);
    SearchLimits limits = search_limits;
    limits.depth = depth;
    set_search_limits(limits);
    long total = 0;
    double total_seconds = 0;
    int count = (int)(sizeof bench_positions / sizeof bench_positions[0]);
    for (int i = 0; i < count; i++) {
        set_up(bench_positions[i]);
        auto started = std::chrono::steady_clock::now();
        ply_up();
        run_search();
        ply_down();
        root_ply = ply;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        total += stat_srch;
        total_seconds += seconds;
        printf("%2d  nodes %10ld  time %8.3f s  nps %10.0f\n", i + 1, stat_srch, seconds,
               seconds > 0 ? stat_srch / seconds : 0.0);
    }
    printf("Total: %d positions, depth %d, nodes %ld, time %.3f s, nps %.0f\n", count, depth, total,
           total_seconds, total_seconds > 0 ? total / total_seconds : 0.0);
    printf("Bench: %ld\n", total);
    return 0;
}
