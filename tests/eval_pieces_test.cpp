// Piece activity and king shelter.
#include <gtest/gtest.h>

#include "eval/pieces.h"
#include "eval/stage.h"
#include "position/board.h"
#include "tests/test_support.h"

namespace {

// Sets up a FEN with the stage weights given by hand.
void set_up(const char *fen, int o, int m, int e) {
    ASSERT_TRUE(setup_position(fen));
    stage_open = o, stage_middle = m, stage_end = e;
}

TEST(EvalPieces, QueenMovedThreeTimesEarly) {
    set_up("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 2, 2, 0);
    PieceRecord *queen = piece_table[2];
    int at_home = piece_terms(&white_side);
    queen->moves_made = 3;
    int moved = piece_terms(&white_side);
    queen->moves_made = 0;
    EXPECT_EQ(at_home - moved, 32); // max(3 + 4, 8) << 2
}

TEST(EvalPieces, SecondRookOnTheSameOpenFile) {
    const struct {
        const char *fen;
        int middle;
        int bonus;
    } cases[] = {
        {"4k3/8/8/8/8/8/R7/R3K3 w", 2, 32}, // same open file, with middlegame weight
        {"4k3/8/8/8/8/8/R7/R3K3 w", 0, 16}, // without it the file does not count
        {"4k3/8/8/8/8/8/8/R2RK3 w", 2, 16}, // defending each other along the rank
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        set_up(c.fen, 0, c.middle, 4 - c.middle);
        ASSERT_EQ(white_side.rooks_connected, 0x0C);
        int connected = piece_terms(&white_side);
        white_side.rooks_connected = 0;
        int apart = piece_terms(&white_side);
        white_side.rooks_connected = 0x0C;
        EXPECT_EQ(connected - apart, c.bonus);
    }
}

TEST(EvalPieces, TrappedBishop) {
    const struct {
        const char *fen;
        int score;
    } cases[] = {
        // Ba7 reaches b8 (covered by the king on c8, not by white) and b6 (a pawn guarded by c7):
        // mobility 2 + forward 1 gives 0, closeness (7 - 2)^2 = 25, no safe exit -128.
        {"2k5/B1p5/1p6/8/8/8/8/7K w", 0 + 25 - 128},
        // With the king on e8, b8 is safe: one exit -32, closeness (7 - 4)^2 = 9.
        {"4k3/B1p5/1p6/8/8/8/8/7K w", 0 + 9 - 32},
        // Ba3 with mobility 3 (b2 own, b4, c5): b4 and c5 are covered by enemy pawns, so no safe
        // exit: mobility 3 + forward 2 gives 30, closeness 0, -128; the pawn term 1 * 8 * 16 / 6.
        {"7k/8/3p4/2p5/8/B7/1P6/7K w", 30 + 0 - 128 + 21},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        set_up(c.fen, 0, 0, 4);
        EXPECT_EQ(piece_terms(&white_side), c.score);
    }
}

TEST(EvalPieces, EnemyKingZone) {
    const struct {
        const char *fen;
        int score;
    } cases[] = {
        {"4R2k/6pp/5Q2/8/8/8/8/4K3 w", 144}, // no free square, g7 and g8 dominated
        {"7k/8/8/8/8/8/8/4K3 w", 0},         // two free squares
        {"7k/6p1/8/8/8/8/8/4K1R1 w", 16},    // h7 and g8 free, g7 dominated by the rook: 1 * 16
        {"6nk/6p1/8/8/8/8/8/4K1R1 w", 48},   // g8 taken: one free, one dominated: 3 * 16
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        set_up(c.fen, 0, 4, 0);
        uint32_t heavy = (white_side.type_set[QUEEN] | white_side.type_set[ROOK]) & 0xFFFF;
        EXPECT_EQ(king_zone_score(&white_side, heavy), c.score);
    }
    EXPECT_EQ(KING_ZONE_SCORE[0][2] * 16, 144);
}

TEST(EvalPieces, RookOnTheSeventh) {
    const struct {
        const char *fen;
        int bonus;
    } cases[] = {
        {"4k3/R7/8/8/8/8/8/4K3 w", 64},   // 32 << 1
        {"4k3/R7/8/8/8/8/8/R3K3 w", 128}, // doubled when the rooks defend each other
        {"8/R7/4k3/8/8/8/8/4K3 w", 0},    // the king has left its back ranks
        {"8/R3k3/8/8/8/8/8/4K3 w", 32},   // king on its second rank: 16 << 1
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        set_up(c.fen, 0, 1, 3);
        int with = piece_terms(&white_side);
        uint32_t seventh = white_side.seventh;
        white_side.seventh = 0;
        int without = piece_terms(&white_side);
        white_side.seventh = seventh;
        EXPECT_EQ(with - without, c.bonus);
    }
}

TEST(EvalPieces, KingShelter) {
    const struct {
        const char *fen;
        int castled;
        int score;
    } cases[] = {
        {"6k1/8/8/8/8/8/5PPP/5RK1 w", 9, 2 + 4 + 5},       // castled, rook beside the king
        {"3qk3/8/8/8/8/8/5PPP/6KR w", 0, -3 + 4 - 10 - 5}, // walked there, rook shut in
        {"3qk3/8/8/8/8/8/8/4K3 w", 0, -3},                 // e1: only the castling term
        {"3qk3/8/8/8/8/8/3PPP2/4K2R w", 0, 0},             // not castled but still may
        {"6k1/8/8/8/8/8/6PP/6K1 w", 0, 0 + 4},             // no enemy queen, shield intact
        {"6k1/8/8/8/8/6P1/7P/6K1 w", 0, -2 + 0},           // g-pawn advanced, nothing in front
        {"1k6/8/8/8/8/8/PPP5/1K6 w", -9, 0 - 1 + 4},       // queen side, full shield
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        set_up(c.fen, 0, 4, 0);
        white_side.castled = c.castled;
        EXPECT_EQ(king_shelter(&white_side), c.score);
        white_side.castled = 0;
    }
}

} // namespace
