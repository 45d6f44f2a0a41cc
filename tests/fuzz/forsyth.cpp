// Fuzz target: the Forsyth reader on any text.  Whatever the text, the position it
// leaves is consistent, its placement text reads back to the same board, and when it
// can be played every legal move makes and unmakes cleanly.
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
    // A playable position: its legal list (each move made and unmade once) and each move again.
    if (colour == 0 || !kings_are_legal(colour)) return 0;
    set_up_game(written); // the written text always says white
    if (!kings_are_legal(side_to_move->colour)) return 0;
    uint32_t key = hash_key;
    int count = ply_count[0];
    for (int slot = 1; slot <= count; slot++) {
        if (move_stack[slot]->flags & MF_NONE) break;
        fuzz_expect(make_move(slot) == 1, "a listed move is illegal");
        fuzz_check("make_move");
        unmake_move();
        fuzz_check("unmake_move");
        fuzz_expect(hash_key == key, "unmake_move did not restore the key");
    }
    return 0;
}
