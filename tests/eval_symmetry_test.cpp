// The evaluation scores a position and its colour mirror alike.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/stage.h"
#include "search/search_state.h"
#include "tests/test_support.h"

namespace {

// Returns the FEN with the ranks reversed, the colours swapped and the other side to move.
std::string mirrored(const std::string &fen) {
    size_t space = fen.find(' ');
    std::string placement = fen.substr(0, space), side = fen.substr(space + 1);
    std::string out, rank;
    for (size_t i = 0; i <= placement.size(); i++) {
        if (i == placement.size() || placement[i] == '/') {
            out = out.empty() ? rank : rank + "/" + out;
            rank.clear();
            continue;
        }
        char c = placement[i];
        rank += isupper((unsigned char)c) ? (char)tolower(c) : (char)toupper(c);
    }
    return out + (side[0] == 'w' ? " b" : " w");
}

// Evaluates a FEN with the full window after the usual set-up.  The pawn cache is emptied
// first: its entries keep the endgame weight they were made under, so one left by an
// earlier test's search would score the same pawns differently.
int score_of(const std::string &fen) {
    memset(pawn_hash, 0, sizeof pawn_hash);
    EXPECT_TRUE(setup_position(fen.c_str()));
    compute_game_stage();
    prepare_evaluation();
    return evaluate(-INFINITE_SCORE, INFINITE_SCORE);
}

TEST(EvalSymmetry, MirroredPositionsScoreAlike) {
    const char *fens[] = {
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b",
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w",
        "r3k2r/ppp2ppp/2n1bn2/2bpp1q1/4P3/2NP1N2/PPPBBPPP/R2QK2R w",
        "4k3/r4ppp/8/8/8/8/R4PPP/4K3 w",
        "8/5k2/8/3P4/8/8/5K2/8 w",
        "k7/8/4P2b/8/8/6PP/1p3PPP/1K3B2 w",
        "4k3/7p/8/8/1b6/2N5/8/4K3 w",
        "2k5/B1p5/1p6/8/8/8/8/7K w",
        "4R2k/6pp/5Q2/8/8/8/8/4K3 b",
        "6k1/5ppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
        "8/pp3kpp/8/3P4/8/8/PP3KPP/8 b",
        "4k3/8/8/8/8/8/4P3/4K3 w",
        "4k3/4r3/8/8/8/8/8/3QK3 b",
        "k7/8/8/8/8/8/8/1NB1K3 w",
    };
    for (const char *fen : fens) {
        SCOPED_TRACE(fen);
        int score = score_of(fen);
        EXPECT_EQ(score_of(mirrored(fen)), score) << mirrored(fen);
    }
}

} // namespace
