// The opening class through a game: cleared by a new position, set at the end of
// every turn, and the closed-opening piece tables it switches on.
#include <gtest/gtest.h>

#include "common/codes.h"
#include "eval/evaluate.h"
#include "eval/stage.h"
#include "frontend/main_loop.h"
#include "position/board.h"
#include "search/clock.h"
#include "tests/test_support.h"

namespace {

// Ends a turn as the main loop does, then stops the clock the turn started.
void end_turn_quietly() {
    uint32_t saved_flags = game_flags;
    game_flags &= ~GF_SHOW_BOARD;
    end_turn();
    clock_command(CLOCK_STOP, 0);
    game_flags = saved_flags;
}

TEST(OpeningClass, ClearedByANewPositionAndSetByTheFirstEndOfTurn) {
    const struct {
        const char *name;
        const char *fen;
        int after_turn;
    } cases[] = {
        {"new game: d2-d4 leads the start's entries", "startpos", OPN_CLOSED},
        {"set-up position out of the book", "4k3/8/8/8/8/8/8/4K3 w", OPN_CLOSED},
        {"set up after 1. e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b", OPN_OPEN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever the game before had, the new position starts without a class.
        for (int before : {OPN_OPEN, OPN_CLOSED}) {
            opening_class = before;
            ASSERT_TRUE(setup_position(c.fen));
            EXPECT_EQ(opening_class, 0);
            end_turn_quietly();
            EXPECT_EQ(opening_class, c.after_turn);
        }
    }
    opening_class = 0;
}

// A piece's prepared value on a square: the piece standing on `at`, its table at `sq`.
struct TableValue {
    int at, sq;
    int plain, closed; // without a class, and in a closed opening
};

// A set-up position at stage 1 3 0 (all sixteen pieces, one or two pawns) and what the closed
// opening changes in it, worked out from the stage templates (a value is stage_open * opening +
// stage_middle * middlegame) and through the whole evaluation by hand.
struct ClosedCase {
    const char *fen;
    TableValue values[4];
    int ev_plain, ev_closed; // the evaluation for the side to move, as EV shows it
};

constexpr int SQ_C3 = 73, SQ_C2 = 83, SQ_C4 = 63, SQ_D4 = 64, SQ_E4 = 65;
constexpr int SQ_C6 = 43, SQ_C7 = 33, SQ_C5 = 53, SQ_D5 = 54, SQ_E5 = 55;

TEST(OpeningClass, ClosedOpeningPieceTablesAndTheEvaluation) {
    // The evaluations, closed.  Material: the pawns (x 7/8 with stage_open 1), less 512 for the
    // mover's two hanging rooks.  Positional: the placements; the pawn terms; the piece terms
    // (mobility, rooks on open files, knights, the pawn count against material, the bishop pair,
    // the zone around the enemy king); king shelters 0 and the hanging rooks of both sides cancel.
    // Plain: the same without the closed-opening change of the placement.
    const ClosedCase cases[] = {
        // Knight c3: opening 4, middlegame 1: 4 + 3 * 1 = 7; -20 in front of the c2 pawn.  The c2
        // pawn's own table: d4 = 4 + 3 * 4 = 16 is raised to e4 = 6 + 3 * 4 = 18; it stands on c2
        // (2 + 3 * 1 = 5), so only the knight moves white's placement: 7 -> -20.
        // EV: 224 - 512 = -288; placements -31 and -38: 7; pawns -22 (an isolated pawn on a
        // half-open file) - 0; pieces 390 - 330 (queens facing on the d-file give each king zone 64):
        // 60; -288 + 45 = -243.
        {"rnbqkbnr/8/8/8/8/2N5/2P5/R1BQKBNR w",
         {{SQ_C3, SQ_C3, 7, -20}, {SQ_C2, SQ_D4, 16, 18}, {SQ_C2, SQ_E4, 18, 18}, {SQ_C2, SQ_C2, 5, 5}},
         -216,
         -243},
        // Pawns c4 and d4: the d4 pawn's d4 is 16, raised to 18; with a pawn on d4 every white
        // pawn's c4 takes its d4 value (the template gives c4 0 + 3 * 2 = 6): 16, or 18 when closed.
        // White's pawns stand on 16 + 16, closed 18 + 18.
        // EV: 448 - 512 = -64; placements -2 and -38: 36; pawns 22 (two supported pawns on
        // half-open files); pieces 291 - 263: 28; -64 + 86 = 22.
        {"rnbqkbnr/8/8/8/2PP4/8/8/RNBQKBNR w",
         {{SQ_D4, SQ_D4, 16, 18}, {SQ_D4, SQ_C4, 16, 18}, {SQ_C4, SQ_C4, 16, 18}, {SQ_C4, SQ_E4, 18, 18}},
         18,
         22},
        // Black, to move: knight c6 in front of the c7 pawn 7 -> -20, pawn d5 16 -> 18 (and its
        // c5 with it); the c7 pawn stands on 2 + 3 * 1 = 5.  Black's placement: -27 + 2.
        // EV: 448 - 512 = -64; placements -13 and -38: 25; pawns -18 (two unsupported pawns);
        // pieces 340 - 263: 77; -64 + 84 = 20.
        {"r1bqkbnr/2p5/2n5/3p4/8/8/8/RNBQKBNR b",
         {{SQ_C6, SQ_C6, 7, -20}, {SQ_D5, SQ_D5, 16, 18}, {SQ_D5, SQ_C5, 16, 18}, {SQ_C7, SQ_E5, 18, 18}},
         45,
         20},
    };
    for (const ClosedCase &c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(setup_position(c.fen));
        compute_game_stage();
        ASSERT_EQ(stage_open, 1);
        ASSERT_EQ(stage_middle, 3);
        ASSERT_EQ(stage_end, 0);
        for (int closed = 0; closed < 2; closed++) {
            opening_class = closed ? OPN_CLOSED : 0;
            prepare_evaluation();
            for (const TableValue &v : c.values) {
                const PieceRecord *rec = piece_table[board_index[v.at]];
                EXPECT_EQ(rec->square_value[v.sq], closed ? v.closed : v.plain)
                    << "piece on " << v.at << ", square " << v.sq << (closed ? ", closed" : "");
            }
            EXPECT_EQ(evaluate(-INFINITE_SCORE, INFINITE_SCORE), closed ? c.ev_closed : c.ev_plain)
                << (closed ? "closed" : "plain");
        }
    }
    opening_class = 0;
    prepare_evaluation();
}

} // namespace
