// Fuzz target: the Forsyth reader on any text.  Whatever the text, the position it
// leaves is consistent and its placement text reads back to the same board; when it can
// be played, the move tree two plies deep makes and unmakes cleanly.
#include <cstring>

#include "common/codes.h"
#include "notation/forsyth.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "tests/fuzz/fuzz_support.h"

// Longest text read: a placement needs far less, the rest exercises the skipping.
constexpr size_t TEXT_SIZE = 512;

namespace {

constexpr int WALK_DEPTH = 2;

// Makes and unmakes every move depth plies deep, checking the position around each move
// above the leaves (a full check is dear) and the key after every unmake.
// Each node also builds the quiescence search's list of captures and quiet checks first.
void walk(int depth) {
    generate_moves(SELECT_CHECKS, 1);
    int first = generate_moves(SELECT_ALL, 1);
    int count = ply_count[ply];
    uint32_t key = hash_key;
    for (int slot = first; slot < first + count; slot++) {
        if (move_stack[slot]->flags & MF_NONE) continue;
        int legal = make_move(slot);
        if (depth > 1) fuzz_check("make_move"); // the leaves' sets show in the check after unmake
        fuzz_expect(legal || ply > 0, "a move of the legal list is illegal");
        if (legal && depth > 1) {
            flip_side(+1);
            list_base += count;
            ply++;
            walk(depth - 1);
            ply--;
            list_base -= count;
            flip_side(-1);
        }
        unmake_move();
        if (depth > 1) fuzz_check("unmake_move");
        fuzz_expect(hash_key == key, "unmake_move did not restore the key");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_start();
    char text[TEXT_SIZE];
    fuzz_text(data, size, text, sizeof text);
    int colour = parse_forsyth(text);
    fuzz_check("parse_forsyth");
    // The board written back and read again is the same board.
    int squares[BOARD_SQUARES];
    memcpy(squares, board, sizeof board);
    char written[TEXT_SIZE];
    strcpy(written, forsyth_text(board, 1));
    parse_forsyth(written);
    fuzz_expect(memcmp(squares, board, sizeof board) == 0, "the placement text reads back to another board");
    fuzz_check("parse_forsyth of forsyth_text");
    // A playable position: the tree two plies deep, made and unmade move by move.
    if (colour == 0 || !kings_are_legal(colour)) return 0;
    set_up_game(written); // the written text always says white
    if (!kings_are_legal(side_to_move->colour)) return 0;
    walk(WALK_DEPTH);
    return 0;
}
