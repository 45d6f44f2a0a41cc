// Perft: counts the leaf positions of the move tree with the engine's own
// generator and make/unmake.  The root list is the legal list the front end
// shows; deeper plies are pseudo-legal, with illegal moves rejected by make.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/codes.h"
#include "notation/forsyth.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/perft.h"
#include "position/start_up.h"

// Returns the engine's long form of a move without its padding blanks, e.g. "Ng1-f3".
static const char *long_form(const MoveRecord *m) {
    static char text[MOVE_TEXT_SIZE];
    const char *t = move_text(m, 1);
    while (*t == ' ')
        t++;
    snprintf(text, sizeof text, "%s", t);
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        text[--n] = 0;
    return text;
}

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: zornet-perft \"<FEN>|startpos\" <depth> [divide]\n");
        return 2;
    }
    int depth = atoi(argv[2]);
    bool divide = argc > 3 && strcmp(argv[3], "divide") == 0;
    if (depth < 0 || depth > 20) {
        fprintf(stderr, "depth must be 0..20\n");
        return 2;
    }
    start_position();
    set_up_game(argv[1]);
    static long long per_move[MOVE_STACK_SIZE];
    auto started = std::chrono::steady_clock::now();
    long long total = perft_position(depth, per_move);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Ply 0 is the game position: its list holds exactly the legal moves.
    if (divide && depth > 0)
        for (int slot = ply_first[0]; slot < ply_first[0] + ply_count[0]; slot++)
            if (!(move_stack[slot]->flags & MF_NONE))
                printf("%s %lld\n", long_form(move_stack[slot]), per_move[slot]);
    printf("%lld\n", total);
    fprintf(stderr, "%lld nodes in %.3f s, %.0f nodes per second\n", total, seconds,
            seconds > 0 ? total / seconds : 0.0);
    return 0;
}
