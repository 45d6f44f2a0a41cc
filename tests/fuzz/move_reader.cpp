// Fuzz target: the move reader on any word, in a few positions chosen by the first byte.
// A word names a legal move of the ply-0 list or nothing; the move it names plays and
// takes back cleanly.
#include <cstring>

#include "common/codes.h"
#include "notation/forsyth.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The positions: castling both ways, promotions by push and capture, an en-passant
// capture, two knights on one square, black to move after a white pass.
struct Start {
    const char *fen;
    const char *moves; // played from the position first, as typed
};
const Start starts[] = {
    {"startpos", ""},
    {"r3k2r/pppq1ppp/2n1bn2/4p3/4P3/5N2/PPPP1PPP/R3K2R w", ""},
    {"3r3k/4P3/8/8/8/8/8/4K3 w", ""},
    {"startpos", "e2-e4 d7-d5 e4-e5 f7-f5"},
    {"4k3/8/8/8/8/8/3N4/4K1N1 w", ""},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b", ""},
    {"4k3/1P6/8/8/8/8/6p1/4K2R b", ""},
};
constexpr size_t START_COUNT = sizeof starts / sizeof starts[0];

// Plays the typed words of a line one after another, each found by the move reader.
void play_words(const char *line) {
    char copy[MOVE_WORD_SIZE * 8];
    strncpy(copy, line, sizeof copy - 1);
    copy[sizeof copy - 1] = 0;
    for (char *word = strtok(copy, " "); word; word = strtok(nullptr, " ")) {
        int slot = parse_move(word);
        if (slot == 0) return;
        play_move(slot);
        set_sides();
        generate_moves(SELECT_ALL, 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_start();
    if (size == 0) return 0;
    const Start &start = starts[data[0] % START_COUNT];
    set_up_game(start.fen);
    play_words(start.moves);
    char word[MOVE_WORD_SIZE];
    fuzz_text(data + 1, size - 1, word, sizeof word);
    int slot = parse_move(word);
    if (slot == 0) return 0;
    fuzz_expect(slot >= 1 && slot <= ply_count[0] && !(move_stack[slot]->flags & MF_NONE),
                "the reader answered no legal move of the list");
    uint32_t key = hash_key;
    redo_limit = game_ply;
    play_move(slot);
    fuzz_check("play_move");
    fuzz_expect(take_back() == 1, "the move read cannot be taken back");
    fuzz_check("take_back");
    fuzz_expect(hash_key == key, "take_back did not restore the key");
    return 0;
}
