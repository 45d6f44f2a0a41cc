// Perft over the engine's own generator and make/unmake.
#include "position/perft.h"

#include "position/board.h"
#include "position/make_move.h"
#include "position/movegen.h"

// Counts the leaves depth plies below the current position, whose list goes
// at the current ply.
static long long perft_below(int depth) {
    int first = generate_moves(SELECT_ALL, 1);
    int count = ply_count[ply];
    long long nodes = 0;
    for (int slot = first; slot < first + count; slot++) {
        if (move_stack[slot]->flags & MF_NONE) continue;
        if (make_move(slot)) {
            if (depth == 1) {
                nodes++;
            } else {
                flip_side(+1);
                list_base += count;
                ply++;
                nodes += perft_below(depth - 1);
                ply--;
                list_base -= count;
                flip_side(-1);
            }
        }
        unmake_move();
    }
    return nodes;
}

long long perft_move(int slot, int depth) {
    // Root moves are made at ply 1, as the search makes them, so that the plies
    // below see them as the previous move.
    int count = ply_count[0];
    long long nodes = 1;
    ply = root_ply = 1;
    make_move(slot);
    if (depth > 1) {
        flip_side(+1);
        list_base = count;
        ply = 2;
        nodes = perft_below(depth - 1);
        ply = 1;
        list_base = 0;
        flip_side(-1);
    }
    unmake_move();
    ply = root_ply = 0;
    return nodes;
}

long long perft_position(int depth, long long *per_move) {
    if (depth <= 0) return 1;
    int first = generate_moves(SELECT_ALL, 1);
    int count = ply_count[0];
    long long total = 0;
    for (int slot = first; slot < first + count; slot++) {
        if (move_stack[slot]->flags & MF_NONE) continue;
        long long nodes = perft_move(slot, depth);
        if (per_move) per_move[slot] = nodes;
        total += nodes;
    }
    return total;
}
