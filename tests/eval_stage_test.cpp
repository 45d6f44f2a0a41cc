// Game stage weights, ending codes and the piece-square set-up before a search.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "book/book.h"
#include "common/log.h"
#include "eval/stage.h"
#include "frontend/output.h"
#include "position/board.h"
#include "position/invariants.h"
#include "search/hash_table.h"
#include "search/search_state.h"
#include "tests/test_support.h"

namespace {

// Sets up a FEN, moves it to a later game ply of the same parity when asked, and measures the stage.
void set_up(const char *fen, int at_ply = 0) {
    ASSERT_TRUE(setup_position(fen));
    if (at_ply) {
        game_ply = at_ply;
        set_sides();
    }
    compute_game_stage();
}

// Sets the stage weights by hand for a set-up test.
void set_stage(int o, int m, int e, int ending = 0) {
    stage_open = o, stage_middle = m, stage_end = e, ending_code = ending;
}

struct StageCase {
    const char *fen;
    int at_ply;
    int open, middle, end;
    int ending;
    int margin;
};

TEST(EvalStage, WeightsEndingCodesAndMargins) {
    const StageCase cases[] = {
        {"startpos", 0, 4, 0, 0, 0, 384},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 0, 2, 2, 0, 0, 384}, // set-up at ply 1
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 31, 0, 4, 0, 0, 384},
        {"r1b1kb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1B1KB1R w", 31, 0, 3, 1, 0, 384},
        {"4k3/r4ppp/8/8/8/8/R4PPP/4K3 w", 41, 0, 1, 3, 0, 640},   // rook ending
        {"4k3/b4ppp/8/8/8/8/B4PPP/4K3 w", 41, 0, 0, 4, 0, 832},   // bishop ending
        {"4k3/r4ppp/8/8/8/8/5PPP/RR1QK3 w", 41, 0, 0, 4, 0, 832}, // 22 against 8 pawn units
        {"4k3/r4ppp/8/8/8/8/5PPP/RR2K3 w", 41, 0, 1, 3, 0, 640},  // 13 against 8: not more than 5
        {"4k3/r4ppp/8/8/8/8/4PPPP/RR2K3 w", 41, 0, 0, 4, 0, 832}, // 14 against 8
        {"startpos", 9, 3, 1, 0, 0, 384},                         // a played game past its 8th ply
        {"startpos", 17, 2, 2, 0, 0, 384},                        // past its 16th ply: the pieces alone
        {"4k3/8/8/8/8/8/8/R1B1K3 w", 0, 0, 0, 4, END_MATING, 832},
        {"4k2q/8/8/8/8/8/8/4K3 w", 0, 0, 0, 4, END_MATING, 832},
        {"4k3/8/8/8/8/8/8/1NB1K3 w", 0, 0, 0, 4, END_KBNK, 832},
        {"4k3/8/8/8/8/8/8/1N2KN2 w", 0, 0, 0, 4, 0, 832}, // two knights cannot force mate
        {"4k3/4r3/8/8/8/8/8/3QK3 w", 0, 0, 0, 4, END_KQKR, 832},
        {"4k3/8/8/8/8/8/4P3/4K3 w", 0, 0, 0, 4, END_KPK, 832},
        {"4k3/8/8/8/8/8/3PP3/4K3 w", 0, 0, 0, 4, 0, 832},
    };
    for (const StageCase &c : cases) {
        SCOPED_TRACE(c.fen);
        set_up(c.fen, c.at_ply);
        EXPECT_EQ(stage_open, c.open);
        EXPECT_EQ(stage_middle, c.middle);
        EXPECT_EQ(stage_end, c.end);
        EXPECT_EQ(ending_code, c.ending);
        prepare_evaluation();
        EXPECT_EQ(lazy_margin, c.margin);
        EXPECT_TRUE(position_is_ok());
    }
}

TEST(EvalStage, LogsOnlyAChangeOfWeights) {
    LogCapture log;
    ASSERT_TRUE(setup_position("startpos"));
    set_stage(0, 4, 0);
    compute_game_stage();
    compute_game_stage();
    EXPECT_EQ(log.text(), "GAME STAGE: 4 0 0\n");
}

TEST(EvalStage, PrepareReportsAChangeOnce) {
    set_up("startpos");
    prepare_evaluation();
    EXPECT_EQ(prepare_evaluation(), 0);
    set_up("4k3/r4ppp/8/8/8/8/R4PPP/4K3 w", 41);
    EXPECT_EQ(prepare_evaluation(), 1);
    EXPECT_EQ(last_stage[0], 0);
    EXPECT_EQ(last_stage[1], 1);
    EXPECT_EQ(last_stage[2], 3);
    EXPECT_EQ(prepare_evaluation(), 0);
    // A new ending code alone is a change.
    set_up("4k3/8/8/8/8/8/8/R1B1K3 w");
    EXPECT_EQ(prepare_evaluation(), 1);
    set_up("4k3/8/8/8/8/8/8/1NB1K3 w");
    EXPECT_EQ(prepare_evaluation(), 1);
}

TEST(EvalStage, TemplatesAreWeightedByStage) {
    set_up("startpos"); // 4 0 0
    opening_class = 0;
    prepare_evaluation();
    EXPECT_EQ(piece_table[1]->square_value[SQ_E1], -4);  // white king, opening row 7
    EXPECT_EQ(piece_table[17]->square_value[SQ_E8], -4); // black king, mirrored
    EXPECT_EQ(piece_table[2]->square_value[94], 36);     // queen on d1: 9 * 4
    EXPECT_EQ(piece_table[1]->square_value[SQ_A8], -28); // far rank
    // Mixed weights add the blocks.
    set_stage(0, 2, 2);
    prepare_evaluation();
    EXPECT_EQ(piece_table[1]->square_value[97], 2 * 3 + 2 * -9); // king g1: middlegame 3, endgame -9
    EXPECT_TRUE(position_is_ok());
}

TEST(EvalStage, OpeningAdjustmentsOfMinorsAndPawns) {
    set_up("startpos");
    opening_class = 0;
    prepare_evaluation();
    EXPECT_EQ(piece_table[5]->square_value[74], -20);  // bishop c1 off d3 while d2 stands
    EXPECT_EQ(piece_table[6]->square_value[75], -20);  // bishop f1 off e3 while e2 stands
    EXPECT_EQ(piece_table[21]->square_value[44], -20); // black bishop off d6
    EXPECT_EQ(piece_table[7]->square_value[73], 16);   // knight c3 is fine in an open game
    EXPECT_EQ(piece_table[9]->square_value[64], 16);   // pawn on d4: template 4 * 4
    opening_class = OPN_CLOSED;
    prepare_evaluation();
    EXPECT_EQ(piece_table[7]->square_value[73], -20);
    EXPECT_EQ(piece_table[23]->square_value[43], -20);
    EXPECT_EQ(piece_table[9]->square_value[64], 24);  // d4 raised to e4
    EXPECT_EQ(piece_table[25]->square_value[54], 24); // d5 for black
    opening_class = 0;
    prepare_evaluation();
    EXPECT_TRUE(position_is_ok());
}

TEST(EvalStage, PawnOnTheOtherWingIsValuedLikeAnEndgamePawn) {
    // White king g1, pawn a2; the black king on the b-file or the g-file.
    const struct {
        const char *fen;
        int a4;
    } cases[] = {
        {"1k6/8/8/8/8/8/P7/6K1 w", 16}, // enemy king on the pawn's wing: 4 endgame blocks
        {"6k1/8/8/8/8/8/P7/6K1 w", 8},  // only the 2 endgame blocks remain
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(setup_position(c.fen));
        set_stage(0, 2, 2);
        prepare_evaluation();
        const PieceRecord *pawn = piece_table[board_index[81]];
        EXPECT_EQ(pawn->square_value[61], c.a4);
        EXPECT_TRUE(position_is_ok());
    }
}

TEST(EvalStage, RooksGainOnFilesWithoutOwnPawns) {
    ASSERT_TRUE(setup_position("4k3/p7/8/8/8/8/2PPPPPP/R3K3 w"));
    set_stage(0, 4, 0);
    prepare_evaluation();
    const PieceRecord *rook = piece_table[board_index[SQ_A1]];
    EXPECT_EQ(rook->square_value[SQ_A1], 8 + 16);  // half-open: 1 << 4
    EXPECT_EQ(rook->square_value[92], 8 + 16 + 4); // b-file open for both: + 4 more
    EXPECT_EQ(rook->square_value[93], 8);          // c-file has an own pawn
    EXPECT_EQ(rook->square_value[2], 16 + 4);      // border rows get it too
    EXPECT_TRUE(position_is_ok());
}

TEST(EvalStage, EndgameSteersKingsAndRooksToPassedPawns) {
    set_up("4k3/8/8/4P3/8/8/8/R3K3 w");
    ASSERT_EQ(stage_end, 4);
    LogCapture log;
    prepare_evaluation();
    EXPECT_EQ(log.text(), "ANALYSR(W): get behind WP at e5\nANALYSK(B): block WP at e5\n");
    const PieceRecord *pawn = piece_table[board_index[55]];
    ASSERT_EQ(pawn->square_value[55], 28); // endgame pawn on rank 5: 7 * 4
    const PieceRecord *king = piece_table[17], *rook = piece_table[board_index[SQ_A1]];
    // In front of the pawn w + v = 16 + 28, beside it w + v / 2.
    EXPECT_EQ(king->square_value[45], 12 + 44);
    EXPECT_EQ(king->square_value[44], 12 + 30);
    EXPECT_EQ(king->square_value[25], -8 + 44);
    EXPECT_EQ(king->square_value[65], 20); // behind the pawn: the template alone
    // Behind the pawn down to the first rank.
    EXPECT_EQ(rook->square_value[65], 8 + 44);
    EXPECT_EQ(rook->square_value[95], 0 + 44);
    EXPECT_EQ(rook->square_value[45], 8);
    EXPECT_TRUE(position_is_ok());
}

TEST(EvalStage, RookGetsBehindTheEnemyPassedPawn) {
    set_up("4k3/8/8/8/3p4/8/8/R3K3 w");
    ASSERT_EQ(stage_end, 4);
    LogCapture log;
    prepare_evaluation();
    // The king (number 1) is adjusted before the rook (number 3).
    EXPECT_EQ(log.text(), "ANALYSK(W): block BP at d4\nANALYSR(W): get behind BP at d4\n");
    const PieceRecord *pawn = piece_table[board_index[64]];
    ASSERT_EQ(pawn->square_value[64], 28); // black pawn on its 5th rank: 7 * 4
    const PieceRecord *rook = piece_table[board_index[SQ_A1]];
    // Behind the pawn as seen from black: d5 up to d8 gain w + v = 16 + 28.
    EXPECT_EQ(rook->square_value[54], 8 + 44);
    EXPECT_EQ(rook->square_value[24], 0 + 44);
    EXPECT_EQ(rook->square_value[74], 8); // in front of the pawn: the template alone
    EXPECT_TRUE(position_is_ok());
}

} // namespace
