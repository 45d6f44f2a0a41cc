// The static evaluation: material layer, lazy exit, special endings, positional layer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "eval/stage.h"
#include "position/board.h"
#include "position/invariants.h"
#include "search/search_state.h"
#include "tests/position_support.h"
#include "tests/test_support.h"

namespace {

// Sets up a FEN and prepares the evaluation as a search would.
void set_up(const char *fen) {
    ASSERT_TRUE(setup_position(fen));
    compute_game_stage();
    prepare_evaluation();
}

struct MaterialCase {
    const char *fen;
    int material;
};

// Checks the bounded material layer of each position.
void check_material(const std::vector<MaterialCase> &cases) {
    for (const MaterialCase &c : cases) {
        SCOPED_TRACE(c.fen);
        set_up(c.fen);
        EXPECT_EQ(material_layer(), c.material);
    }
}

TEST(EvalMaterial, LoneKingRule) {
    check_material({
        {"7k/8/8/8/8/8/7P/4KB2 w", 832 + 256},       // h-pawn, light bishop: wrong corner, no bonus
        {"7k/8/8/8/8/8/7P/3KB3 w", 832 + 256 + 448}, // dark bishop controls h8
        {"7k/8/8/8/8/8/7P/3KB3 b", -(832 + 256 + 448)},
        {"k3b3/p7/8/8/8/8/8/7K w", -(832 + 256)},       // black a-pawn, light bishop: a1 is dark
        {"k2b4/p7/8/8/8/8/8/7K w", -(832 + 256 + 448)}, // dark bishop controls a1
        {"7k/8/8/8/8/8/8/4KNN1 w", 1664},               // two knights: no bonus, but no bound either
        {"7k/8/8/8/8/8/8/4KNN1 b", -1664},
        {"7k/8/8/8/8/8/8/4KN2 w", 0}, // one minor piece never wins
        {"7k/8/8/8/8/8/8/4KB2 b", 0},
        {"7k/8/8/8/8/8/8/4KR2 w", 1280 + 448},
        {"4k3/8/8/8/8/8/8/4K3 w", 0}, // bare kings
    });
}

TEST(EvalMaterial, HangingAndThreatenedPieces) {
    check_material({
        {"4k3/7p/8/8/N2r3N/8/8/4K3 w", 128 - 512},   // two knights attacked and undefended
        {"4k3/7p/8/8/N2r3P/8/8/4K3 w", -448 - 256},  // one knight and one pawn
        {"4k3/7p/8/8/8/8/2n5/R3R1K1 w", 1472 - 512}, // forked rooks, defended but threatened
        {"4k3/7p/8/8/N2r3N/8/8/4K3 b", -128},        // only the side to move is tested
    });
}

TEST(EvalMaterial, PinnedHangingPieceCountsAsTwo) {
    // The knight on c3 hangs and is pinned to the king by the bishop on b4.
    check_material({{"4k3/7p/8/8/1b6/2N5/8/4K3 w", 832 - 1088 - 512}});
}

TEST(EvalMaterial, OppositeBishopsHalveSmallEdges) {
    // Pure endgame; white's single 6th-rank pawn races for 64, black's blocked b2 for 240.
    check_material({
        {"k7/8/4P2b/8/8/6PP/1p3PPP/1K3B2 w", 1280 + 64 - 240},       // 1104: not halved
        {"k7/8/4P2b/8/8/6P1/1p3PPP/1K3B2 w", (1024 + 64 - 240) / 2}, // 848: halved
        {"k7/1b6/4P3/8/8/6P1/1p3PPP/1K3B2 w", 1024 + 64 - 240},      // same-coloured bishops
        {"4k3/8/8/8/8/8/8/R3KB2 w", 2112 + 448},                     // not a drawish pair
        {"4k1n1/8/8/8/8/8/8/R3K3 w", (1280 - 832) / 2},              // pawnless: halved
        {"4k1n1/8/8/8/8/8/8/R3KB2 w", 2112 - 832},                   // 1280 is too much to halve
        // A third knight sits in a pawn slot: two pieces in the low byte, still halved.
        {"4k2r/8/b7/8/8/8/8/1NNNK3 w", (2496 - 2112) / 2},
        {"4k2r/8/b7/8/8/8/8/1NN1K3 w", (1664 - 2112) / 2},
    });
}

TEST(EvalMaterial, XrayLosses) {
    const struct {
        const char *fen;
        int piece_square;
        int lost_square; // 0: nothing lost
    } cases[] = {
        {"4k3/8/8/8/1b6/2N5/8/4K3 w", 73, 73},  // pinned knight
        {"4k3/8/8/b7/8/2K5/8/4R3 w", 73, 95},   // skewered king, the rook behind is lost
        {"4k3/8/8/8/1b6/2N5/8/8 w", 73, 0},     // nothing behind
        {"4k3/8/8/8/1b6/2N5/3P4/4K3 w", 73, 0}, // the pawn blocks the line
        {"4k3/8/8/8/1b6/8/3B4/4K3 w", 84, 0},   // the pinned bishop takes the pinner
        {"4k3/8/8/p7/1b6/8/3Q4/4K3 w", 84, 84}, // a defended cheaper pinner wins the queen
        {"4k3/8/8/8/1b6/8/3Q4/4K3 w", 84, 0},   // an undefended pinner is simply taken
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(setup_position(c.fen));
        uint32_t lost = xray_losses(&white_side, piece_bit(board_index[c.piece_square]));
        EXPECT_EQ(lost, c.lost_square ? piece_bit(board_index[c.lost_square]) : 0u);
    }
}

TEST(Evaluate, LazyExitReturnsTheWindowBound) {
    set_up("4k3/8/8/8/8/8/8/3QK3 w");
    EXPECT_EQ(evaluate(-100, 100), 100);
    set_up("4k3/8/8/8/8/8/8/3QK3 b");
    EXPECT_EQ(evaluate(-100, 100), -100);
    set_up("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w");
    long full = stat_evalpos;
    EXPECT_EQ(evaluate(-50, 50), 50);
    EXPECT_EQ(stat_evalpos, full); // the positional layer was skipped
}

TEST(Evaluate, MatingEndingScoresTheKings) {
    set_up("4k3/8/8/8/8/8/8/3QK3 b");
    ASSERT_EQ(ending_code, END_MATING);
    // The lone king to move: the plain placement difference.
    EXPECT_EQ(evaluate(-INFINITE_SCORE, INFINITE_SCORE),
              material_layer() + black_side.placement - white_side.placement);
    set_up("4k3/8/8/8/8/8/8/3QK3 w");
    const PieceRecord *wk = piece_table[1], *bk = piece_table[17];
    EXPECT_EQ(evaluate(-INFINITE_SCORE, INFINITE_SCORE),
              material_layer() + wk->square_value[SQ_E1] - bk->square_value[SQ_E8] - 4 * 7);
}

TEST(Evaluate, BareKingsScoreTheirPlacement) {
    set_up("8/8/8/4k3/8/8/8/K7 w");
    EXPECT_EQ(material_layer(), 0);
    EXPECT_EQ(evaluate(-INFINITE_SCORE, INFINITE_SCORE), white_side.placement - black_side.placement);
}

TEST(Evaluate, SpecialEndingScorers) {
    // The lone king is driven toward a corner of the bishop's colour.
    ASSERT_TRUE(setup_position("k7/8/8/8/8/8/8/1N2KB2 w")); // light bishop f1
    EXPECT_EQ(kbnk_score(&black_side), -9);
    EXPECT_EQ(kbnk_score(&white_side), 0);
    ASSERT_TRUE(setup_position("k7/8/8/8/8/8/8/1NB1K3 w")); // dark bishop c1
    EXPECT_EQ(kbnk_score(&black_side), 1);
    // Queen against rook: kings apart, and the rook kept near its king.
    ASSERT_TRUE(setup_position("4k3/4r3/8/8/8/8/8/3QK3 w"));
    EXPECT_EQ(kqkr_score(&white_side), -4 * 7);
    EXPECT_EQ(kqkr_score(&black_side), piece_table[17]->square_value[SQ_E8] - 4);
    // King and pawn: the escort squares earn 192 plus the pawn's value in front of it.
    const struct {
        const char *fen;
        bool to_move;
        bool bonus;
    } kpk[] = {
        {"8/8/8/8/8/4K3/4P3/7k w", true, true},   // king in front of the pawn
        {"8/8/8/4k3/8/4K3/4P3/8 w", true, false}, // in opposition with the move: held
        {"8/8/8/4k3/8/4K3/4P3/8 w", false, true},
        {"8/8/8/8/3K4/8/4P3/7k w", true, true}, // two ranks ahead, beside the file
        {"8/8/8/8/8/8/4P3/K6k w", true, false},
    };
    for (const auto &c : kpk) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(setup_position(c.fen));
        const PieceRecord *pawn = piece_table[board_index[85]];
        EXPECT_EQ(kpk_score(&white_side, c.to_move), c.bonus ? pawn->square_value[75] + 192 : 0);
        EXPECT_EQ(kpk_score(&black_side, !c.to_move), 0);
    }
}

// Returns a copy of everything the evaluation must leave alone.
std::vector<unsigned char> snapshot() {
    std::vector<unsigned char> out;
    auto add = [&](const void *p, size_t n) {
        size_t at = out.size();
        out.resize(at + n);
        memcpy(out.data() + at, p, n);
    };
    add(board, sizeof board);
    add(board_index, sizeof board_index);
    add(board_mask, sizeof board_mask);
    add(&white_side, sizeof white_side);
    add(&black_side, sizeof black_side);
    add(piece_block, PIECE_RECORDS * sizeof(PieceRecord));
    add(&hash_key, sizeof hash_key);
    add(&pawn_key, sizeof pawn_key);
    add(&game_ply, sizeof game_ply);
    // The set-up words are fixed for a whole search.
    int stage[] = {stage_open, stage_middle, stage_end, ending_code, lazy_margin};
    add(stage, sizeof stage);
    add(last_stage, sizeof last_stage);
    return out;
}

TEST(Evaluate, ChangesNothingButCountersAndPawnHash) {
    const char *fens[] = {
        "startpos",
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w",
        "4k3/r4ppp/8/8/8/8/R4PPP/4K3 b",
        "8/5k2/8/3P4/8/8/5K2/8 w",
        "k7/8/4P2b/8/8/6PP/1p3PPP/1K3B2 w",
        "4k3/7p/8/8/1b6/2N5/8/4K3 w",
    };
    for (const char *fen : fens) {
        SCOPED_TRACE(fen);
        set_up(fen);
        std::vector<unsigned char> before = snapshot();
        long calls = stat_eval, plies = stat_eval_plies;
        ply = 3;
        int first = evaluate(-INFINITE_SCORE, INFINITE_SCORE);
        int second = evaluate(-INFINITE_SCORE, INFINITE_SCORE);
        ply = 0;
        EXPECT_EQ(first, second);
        EXPECT_EQ(stat_eval, calls + 2);
        EXPECT_EQ(stat_eval_plies, plies + 6);
        EXPECT_TRUE(snapshot() == before);
        EXPECT_TRUE(position_is_ok());
    }
}

TEST(Evaluate, ChangesNothingAlongAGame) {
    // An exchange Ruy Lopez: captures, castling, a queen trade; each position as a search would see it.
    const std::vector<std::string> game = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6",
                                           "b5c6", "d7c6", "e1g1", "f7f6", "d2d4", "e5d4",
                                           "f3d4", "c6c5", "d4b3", "d8d1", "f1d1"};
    set_up("startpos");
    for (size_t i = 0; i <= game.size(); i++) {
        SCOPED_TRACE(i);
        if (i > 0) {
            ASSERT_TRUE(play_line({game[i - 1]}));
        }
        compute_game_stage();
        prepare_evaluation();
        std::vector<unsigned char> before = snapshot();
        pawn_hash[pawn_key % PAWN_HASH_SIZE].key = pawn_key ^ 1; // a fresh structure first
        int fresh = evaluate(-INFINITE_SCORE, INFINITE_SCORE);
        EXPECT_EQ(evaluate(-INFINITE_SCORE, INFINITE_SCORE), fresh); // then a pawn-hash hit
        EXPECT_TRUE(snapshot() == before);
        EXPECT_TRUE(position_is_ok());
    }
}

TEST(Evaluate, PawnHashHitGivesTheFreshScore) {
    const char *fens[] = {
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w",
        "8/pp3kpp/8/3P4/8/8/PP3KPP/8 b",
    };
    for (const char *fen : fens) {
        SCOPED_TRACE(fen);
        set_up(fen);
        pawn_hash[pawn_key % PAWN_HASH_SIZE].key = pawn_key ^ 1; // force a fresh computation
        long full = stat_evalpos;
        int fresh = evaluate(-INFINITE_SCORE, INFINITE_SCORE);
        EXPECT_EQ(stat_evalpos, full + 1);
        EXPECT_EQ(pawn_hash[pawn_key % PAWN_HASH_SIZE].key, pawn_key);
        EXPECT_EQ(evaluate(-INFINITE_SCORE, INFINITE_SCORE), fresh);
    }
}

TEST(Evaluate, PositionalLayerAddsAttacksPinsAndHangingPieces) {
    // Pure endgames (s = 0), so attacked material counts its full pawn units.
    const struct {
        const char *fen;
        int attacked; // (V(THEM attacked) >> s) - (V(US attacked) >> s)
        int xrays;    // pins and skewers, then the hanging pieces beyond the first
    } cases[] = {
        {"4k3/8/2n5/1B6/8/8/8/4K3 w", 3, 16 * 3},    // black's knight pinned to its king
        {"4k3/8/2n5/1B6/8/8/8/4K3 b", -3, -16 * 3},  // the same, black to move
        {"4k3/8/8/8/P2r3P/8/8/4K3 w", -2, -(4 + 1)}, // two hanging pawns: the h-pawn counts
        {"4k3/8/8/8/P2r3P/8/8/4K3 b", 2, 4 + 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        set_up(c.fen);
        ASSERT_EQ(stage_open + stage_middle, 0);
        const SideRecord *us = side_to_move, *them = opponent;
        int m = material_layer();
        int rest = us->placement - them->placement + pawn_terms(us) - pawn_terms(them) + piece_terms(us) -
                   piece_terms(them);
        int p = c.attacked + rest + c.xrays;
        ASSERT_LT(p < 0 ? -p : p, lazy_margin);
        EXPECT_EQ(evaluate(-INFINITE_SCORE, INFINITE_SCORE), m + p);
    }
}

TEST(Evaluate, PositionalLayerIsClamped) {
    // A positional edge far beyond lazy_margin for the side to move, then against it:
    // the positional layer adds exactly plus or minus lazy_margin.
    const struct {
        const char *fen;
        int sign;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", +1},
        {"rnbqkbnr/pppppppp/8/8/8/8/5PPP/6K1 w", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        set_up(c.fen);
        ASSERT_EQ(ending_code, 0); // the positional layer, not a recognised ending
        int m = material_layer();
        EXPECT_EQ(evaluate(-INFINITE_SCORE, INFINITE_SCORE), m + c.sign * lazy_margin);
    }
}

TEST(Evaluate, OddSetUpsAreScoredSafely) {
    // Positions the square editor allows: no kings, pawns on the back ranks, an empty board.
    const char *fens[] = {
        "8/8/8/8/8/8/8/8 w",       "P6p/8/8/8/8/8/8/p6P w",       "8/8/3q4/8/8/8/8/R7 b",
        "4k3/8/8/8/8/8/8/p3K2P w", "QQQQQQQQ/8/8/8/8/8/8/k3K3 w", "K7/8/8/8/8/8/8/7p b",
    };
    for (const char *fen : fens) {
        SCOPED_TRACE(fen);
        set_up(fen);
        int score = evaluate(-INFINITE_SCORE, INFINITE_SCORE);
        EXPECT_GE(score, -2 * INFINITE_SCORE);
        EXPECT_LE(score, 2 * INFINITE_SCORE);
        EXPECT_TRUE(position_is_ok());
    }
}

TEST(EvalTerms, TheTermsAddUpToTheClassicEvaluation) {
    // The strong profile weighs these terms; unweighed, they must give the classic score.
    const char *fens[] = {
        "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
        "2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1P5/8 w - - 0 1",
        "4k3/7p/8/8/N2r3P/8/8/4K3 w", // a knight and a pawn en prise
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
        "8/3P4/8/8/8/2k5/8/4K2r w - - 0 1", // a pawn on the seventh: the race
        "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    };
    for (const char *fen : fens) {
        SCOPED_TRACE(fen);
        set_up(fen);
        int terms[EVAL_TERMS];
        int m = evaluation_terms(terms);
        EXPECT_EQ(material_layer(), m + terms[TERM_DAMPING] + terms[TERM_THREATS] + terms[TERM_RACE]);
        int p = 0;
        for (int i = MATERIAL_TERMS; i < EVAL_TERMS; i++)
            p += terms[i];
        p = p > lazy_margin ? lazy_margin : p < -lazy_margin ? -lazy_margin : p;
        EXPECT_EQ(evaluate(-INFINITE_SCORE, INFINITE_SCORE), material_layer() + p);
        // The numbers of each kind, which only the strong profile weighs.
        EXPECT_EQ(terms[TERM_QUEEN_COUNT],
                  (side_to_move->count[QUEEN] - opponent->count[QUEEN]) * PAWN_VALUE);
    }
}

} // namespace
