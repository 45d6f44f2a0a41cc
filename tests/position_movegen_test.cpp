// Staged move generation: order, stages, special moves and the list entries.
#include <gtest/gtest.h>

#include <algorithm>

#include "position/attacks.h"
#include "position/board.h"
#include "position/game.h"
#include "position/invariants.h"
#include "position/movegen.h"
#include "search/search_state.h"
#include "tests/position_support.h"
#include "tests/test_support.h"

namespace {

using Moves = std::vector<std::string>;

TEST(MoveGeneration, StartListOrder) {
    setup_position("startpos");
    Moves expected = {"g1h3", "g1f3", "b1c3", "b1a3"};
    for (char f = 'a'; f <= 'h'; f++) {
        expected.push_back(std::string() + f + "2" + f + "3");
        expected.push_back(std::string() + f + "2" + f + "4");
    }
    EXPECT_EQ(list_texts(), expected);
    EXPECT_EQ(ply_flags[0] & PF_FULL, PF_FULL);
    EXPECT_EQ(gen_stage[0], GS_DONE);
}

TEST(MoveGeneration, DeferredSquaresAndLosingCaptures) {
    setup_position("7k/8/3p4/4p3/2NQ3r/1q6/P7/K7 w");
    Moves expected = {"a2b3", "d4h4", "c4d6", "d4d6",                                 // captures
                      "d4d5", "d4d2", "d4d1", "d4d3", "d4g4", "d4f4", "d4e4",         // queen lines
                      "d4b6", "d4a7", "d4b2", "d4e3", "d4f2", "d4g1", "d4c3", "d4c5", // queen diagonals
                      "c4e3", "c4d2", "c4b2", "c4a5", "c4b6", "c4a3", "a2a3", "a2a4", // knight, pawn
                      "c4e5", "d4e5"};                                                // losing captures
    EXPECT_EQ(list_texts(), expected);
    EXPECT_NE(move_stack[find_listed("d4h4")]->flags & MF_CHECK, 0u);
    EXPECT_NE(move_stack[find_listed("d4e5")]->flags & MF_CHECK, 0u);
    EXPECT_EQ(move_stack[find_listed("c4d6")]->flags & MF_CHECK, 0u);
}

TEST(MoveGeneration, QuietChecksBySelection) {
    const struct {
        uint32_t select;
        Moves moves;
    } cases[] = {
        {SELECT_CHECKS, {"d1d8", "d1d7", "d1a4"}},
        {SELECT_HEAVY_CHECKS, {"d1d8"}},
        {0, {"none"}},
    };
    for (const auto &c : cases) {
        setup_position("4k3/8/8/8/8/8/4P3/1N1QK3 w");
        generate_moves(c.select, 1);
        EXPECT_EQ(list_texts(), c.moves) << std::hex << c.select;
        for (int i = 0; c.select && i < ply_count[0]; i++)
            EXPECT_NE(move_stack[1 + i]->flags & MF_CHECK, 0u);
    }
}

TEST(MoveGeneration, NoLegalMoveEntry) {
    const struct {
        const char *fen;
        int score;
        int check_flag;
    } cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b", -MATE_SCORE, PF_IN_CHECK}, // checkmate
        {"7k/8/6Q1/8/8/8/8/1K6 b", 0, 0},                     // stalemate
    };
    for (const auto &c : cases) {
        setup_position(c.fen);
        ASSERT_EQ(ply_count[0], 1);
        const MoveRecord *m = move_stack[1];
        EXPECT_EQ(m->piece, 0);
        EXPECT_EQ(m->from, 0);
        EXPECT_EQ(m->to, 0);
        EXPECT_EQ(m->captured, BORDER_PIECE);
        EXPECT_EQ(m->flags, MF_NONE | MF_FINAL);
        EXPECT_EQ(m->score, c.score);
        EXPECT_EQ(ply_flags[0], PF_SINGLE | PF_FULL | c.check_flag);
        EXPECT_EQ(move_stack[0]->score, -INFINITE_SCORE);
    }
}

TEST(MoveGeneration, NoMoveEntryBelowTheRoot) {
    // Lists without even a pseudo-legal move: a smothered king, and a side with
    // no king and one blocked pawn.  Deeper in a search the mate score counts plies.
    const struct {
        const char *fen;
        int score;
    } cases[] = {
        {"6rk/5Npp/8/8/8/8/8/K7 b", 3 - MATE_SCORE},
        {"8/8/8/8/8/p7/P7/K7 b", 0},
    };
    for (const auto &c : cases) {
        setup_position(c.fen);
        ply = 3;
        list_base = 1;
        generate_moves(SELECT_ALL, 1);
        EXPECT_EQ(ply_count[3], 1) << c.fen;
        EXPECT_EQ(ply_first[3], 2);
        EXPECT_EQ(move_stack[2]->flags, MF_NONE | MF_FINAL);
        EXPECT_EQ(move_stack[2]->score, c.score) << c.fen;
        ply = 0;
        list_base = 0;
    }
}

TEST(MoveGenerationDeathTest, UnknownPieceTypeIsFatal) {
    // A record whose code names no piece type ends the program from the generator.  The king
    // has no move, so that no move is made (and checked, in a debug build) before the rook's turn.
    EXPECT_EXIT(
        {
            setup_position("4k3/8/8/8/8/8/PP6/KB5R w");
            piece_table[board_index[SQ_H1]]->code = WHITE | 0x05;
            generate_moves(SELECT_ALL, 1);
        },
        ::testing::ExitedWithCode(1), "\\*\\*\\* ERROR in GENMOV: illegal piece type \\*\\*\\*");
}

TEST(MoveGeneration, PromotionsComeInFour) {
    setup_position("1r2k3/P7/8/8/8/8/8/4K3 w");
    Moves list = list_texts();
    Moves first(list.begin(), list.begin() + 8);
    EXPECT_EQ(first, (Moves{"a7b8q", "a7b8r", "a7b8b", "a7b8n", "a7a8q", "a7a8r", "a7a8b", "a7a8n"}));
    // A pinned pawn cannot promote at all at the game ply.
    setup_position("8/KP5r/8/8/8/8/8/7k w");
    for (const std::string &m : list_texts())
        EXPECT_EQ(m.substr(0, 2), "a7") << m;
}

TEST(MoveGeneration, DoubleCheckOnlyKingMoves) {
    // Rook e8 and bishop b4 both give check to the king on e1.
    setup_position("k3r3/8/8/8/1b6/8/8/3QK3 w");
    for (const std::string &m : list_texts())
        EXPECT_EQ(m.substr(0, 2), "e1") << m;
    // A single slider check can be blocked.
    setup_position("k3r3/8/8/8/8/8/8/3QK1N1 w");
    Moves list = list_texts();
    EXPECT_NE(std::find(list.begin(), list.end(), "d1e2"), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), "g1e2"), list.end());
}

TEST(MoveGeneration, EnPassantOnlyAfterADoubleStep) {
    setup_position("4k3/3p4/8/4P3/8/8/8/4K3 b");
    ASSERT_TRUE(play_line({"d7d5"}));
    EXPECT_NE(find_listed("e5d6"), 0);
    EXPECT_NE(move_stack[find_listed("e5d6")]->flags & MF_EN_PASSANT, 0u);

    setup_position("4k3/8/3p4/4P3/8/8/8/4K3 b");
    ASSERT_TRUE(play_line({"d6d5"}));
    EXPECT_EQ(find_listed("e5d6"), 0);
}

TEST(MoveGeneration, EnPassantNeedsThePawnOnItsSquareAndThePassedSquareEmpty) {
    // The board changes under the last move d7-d5 (the primitives alone, no game edit);
    // e5-d6 is then en passant, the plain capture of a piece on d6, or no move at all.
    const int d6 = square_at(4, 6), d5 = square_at(4, 5);
    constexpr int BLACK_KNIGHT_B = 16 + 8; // black's knight slot 8, off the board here
    const struct {
        const char *change;
        const char *e5d6;
    } cases[] = {{"nothing", "en passant"},
                 {"knight on d6", "captures the knight"},
                 {"pawn gone", "none"},
                 {"knight on d5", "none"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        setup_position("4k3/3p4/8/4P3/8/8/8/4K3 b");
        ASSERT_TRUE(play_line({"d7d5"}));
        std::string change = c.change;
        if (change != "nothing") remove_piece(board_index[d5], d5);
        if (change == "knight on d6") place_piece(BLACK_KNIGHT_B, d6);
        if (change == "knight on d5") place_piece(BLACK_KNIGHT_B, d5);
        generate_moves(SELECT_ALL, 1);
        int slot = find_listed("e5d6");
        std::string found = "none";
        if (slot && (move_stack[slot]->flags & MF_EN_PASSANT)) found = "en passant";
        if (slot && move_stack[slot]->captured == BLACK_KNIGHT_B &&
            !(move_stack[slot]->flags & MF_EN_PASSANT))
            found = "captures the knight";
        EXPECT_EQ(found, c.e5d6);
        char why[200] = "";
        EXPECT_TRUE(position_is_ok(why, sizeof why)) << why;
    }
}

TEST(MoveGeneration, CastlingConditions) {
    const struct {
        const char *fen;
        bool king_side, queen_side;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w", true, true},     {"4k3/8/8/8/8/8/8/R3K1NR w", false, true},
        {"4k3/8/8/8/8/8/5r2/R3K2R w", false, true},  // f1 attacked
        {"4k3/8/8/8/8/8/4r3/R3K2R w", false, false}, // in check
        {"4k3/8/8/8/8/8/8/R3K3 w", false, true},     // no rook on h1
        {"4k3/8/8/8/8/8/8/4K2R w", true, false},
    };
    for (const auto &c : cases) {
        setup_position(c.fen);
        EXPECT_EQ(find_listed("e1g1") != 0, c.king_side) << c.fen;
        EXPECT_EQ(find_listed("e1c1") != 0, c.queen_side) << c.fen;
    }
    // A king or rook that has moved may not castle, even after going back home.
    setup_position("4k3/8/8/8/8/8/8/R3K2R w");
    ASSERT_TRUE(play_line({"h1h2", "e8e7", "h2h1", "e7e8"}));
    EXPECT_EQ(find_listed("e1g1"), 0);
    EXPECT_NE(find_listed("e1c1"), 0);
    ASSERT_TRUE(play_line({"e1d1", "e8e7", "d1e1", "e7e8"}));
    EXPECT_EQ(find_listed("e1c1"), 0);
}

TEST(MoveGeneration, CaptureOrderByGain) {
    // Pawn takes the undefended queen (9), queen takes the undefended rook (5),
    // pawn takes the defended pawn (0); queen takes the defended pawn (-8) comes last.
    setup_position("k7/8/2p5/2qp3r/1P2P3/8/8/K2Q4 w");
    Moves list = list_texts();
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(Moves(list.begin(), list.begin() + 3), (Moves{"b4c5", "d1h5", "e4d5"}));
    EXPECT_EQ(list.back(), "d1d5");
}

TEST(MoveGeneration, StagesOneAtATime) {
    setup_position("7k/8/3p4/4p3/2NQ3r/1q6/P7/K7 w");
    ply = 1;
    root_ply = 1;
    list_base = ply_count[0];
    generate_moves(SELECT_ALL, 0);
    EXPECT_EQ(gen_stage[1], GS_FIRST);
    EXPECT_EQ(ply_count[1], 4);
    EXPECT_EQ(generate_stage(), 1);
    EXPECT_EQ(gen_stage[1], GS_FIRST | GS_QUIET | GS_LAST);
    EXPECT_EQ(generate_stage(), 0);
    EXPECT_EQ(gen_stage[1], GS_DONE);
    ply = root_ply = 0;
    list_base = 0;
}

TEST(MoveGeneration, RecapturesHighestSlotFirst) {
    setup_position("4k3/8/8/3p4/2P1P3/2N5/8/3QK3 w");
    generate_recaptures(54);
    EXPECT_EQ(list_texts(), (Moves{"e4d5", "c4d5", "c3d5", "d1d5"}));
}

TEST(MoveGeneration, FullStackSetsAbort) {
    setup_position("startpos");
    search_flags = 0;
    list_base = 990;
    ply = root_ply = 1;
    generate_moves(SELECT_ALL, 1);
    EXPECT_NE(search_flags & SF_ABORT, 0u);
    EXPECT_LE(list_base + ply_count[1], 999);
    search_flags = 0;
    ply = root_ply = 0;
    list_base = 0;
}

TEST(MoveGeneration, BookMovesAreChecked) {
    setup_position("startpos");
    ply = 1;
    root_ply = 1;
    list_base = ply_count[0];
    start_list();
    const struct {
        int from, to, accepted;
    } cases[] = {
        {85, 65, 1},  {85, 55, 0},  {97, 76, 1}, {97, 77, 0},
        {95, 97, 0},  {0, 65, 0},   {85, 85, 0}, {35, 55, 0}, // not white's piece
        {92, 82, 0},                                          // own piece on the destination
        {85, 74, 0},                // a pawn reaches an empty square only straight ahead
        {127, 65, 0}, {85, 127, 0}, // outside the board arrays
    };
    for (const auto &c : cases)
        EXPECT_EQ(validate_book_move((c.from << 8) | c.to), c.accepted) << c.from << "-" << c.to;
    EXPECT_EQ(ply_count[1], 2);
    ply = root_ply = 0;
    list_base = 0;
}

TEST(MoveGeneration, PromotedPieceMovesAsItsNewType) {
    // The a-pawn promotes to a queen; the queen then gives check along the rank.
    setup_position("4k3/P7/8/8/8/8/8/4K3 w");
    ASSERT_TRUE(play_line({"a7a8q", "e8e7"}));
    int slot = find_listed("a8a1");
    ASSERT_NE(slot, 0);
    EXPECT_EQ(piece_table[move_stack[slot]->piece]->code, WHITE | QUEEN);
    EXPECT_NE(find_listed("a8h8"), 0);

    // It captures as a queen too: a8xa2 heads the list as the one capture.
    setup_position("4k3/P7/8/8/8/8/r7/4K3 w");
    ASSERT_TRUE(play_line({"a7a8q", "e8e7"}));
    ASSERT_GE(ply_count[0], 1);
    EXPECT_EQ(coordinate_text(1), "a8a2");
    EXPECT_EQ(move_stack[1]->captured, board_index[81]);
}

TEST(MoveGeneration, PromotedPieceInterposes) {
    // The third rook lives in a pawn slot; it alone can block the check on e4.
    setup_position("k3r3/8/8/8/RRR5/8/8/4K3 w");
    int n = board_index[63];
    EXPECT_GE(n, 9);
    EXPECT_LE(n, 16);
    Moves list = list_texts();
    EXPECT_NE(std::find(list.begin(), list.end(), "c4e4"), list.end());
    EXPECT_EQ(std::find(list.begin(), list.end(), "b4e4"), list.end());
    for (const std::string &m : list)
        EXPECT_TRUE(m.substr(0, 2) == "e1" || m == "c4e4") << m;
}

TEST(MoveGeneration, CheckEvasionOrder) {
    // Bishop b4 (defended by a5) checks the king on e1: first the winning capture
    // of the checker, then king steps (lines before diagonals), interpositions
    // from c3 toward the king (pawn push, then pieces highest slot first), and
    // last the losing capture by the queen.
    setup_position("4k3/8/8/p7/1b5Q/P7/2P5/1NB1K3 w");
    EXPECT_EQ(list_texts(),
              (Moves{"a3b4", "e1e2", "e1d1", "e1f1", "e1f2", "c2c3", "b1c3", "b1d2", "c1d2", "h4b4"}));
    EXPECT_EQ(ply_flags[0], PF_IN_CHECK | PF_FULL);

    // The same position taken stage by stage below the root.
    ply = 1;
    list_base = ply_count[0];
    generate_moves(SELECT_ALL, 0);
    EXPECT_EQ(list_texts(), (Moves{"a3b4"}));
    EXPECT_EQ(gen_stage[1], GS_FIRST);
    EXPECT_EQ(ply_flags[1], PF_IN_CHECK);
    EXPECT_EQ(generate_stage(), 1);
    EXPECT_EQ(ply_count[1], 10);
    EXPECT_EQ(gen_stage[1], GS_FIRST | GS_QUIET | GS_LAST);
    EXPECT_EQ(generate_stage(), 0);
    EXPECT_EQ(gen_stage[1], GS_DONE);
    ply = 0;
    list_base = 0;
}

TEST(MoveGeneration, FullCaptureBufferIsFlushedInOrder) {
    // Nineteen captures fill the buffer before the two captures of the queen on
    // h5 (gain 9) arrive, so those come after the first nineteen, not first.
    setup_position("q6k/1N2N3/1R1Q2B1/1ppppppq/PPPPPPPP/8/8/4K3 w");
    generate_moves(SELECT_ALL, 0);
    EXPECT_EQ(list_texts(), (Moves{"c4b5", "a4b5", "b6b5", "d4c5", "b4c5", "b7c5", "d6c5", "e4d5",
                                   "c4d5", "e7d5", "d6d5", "f4e5", "d4e5", "d6e5", "g4f5", "e4f5",
                                   "e7f5", "g6f5", "h4g5", "g4h5", "g6h5", "f4g5"}));
}

TEST(MoveGeneration, DiscoveredAndDirectQuietChecks) {
    // The knight on e4 screens the rook on e1 from the king: all its moves come
    // first (they discover check), then its two direct checks a second time.
    setup_position("4k3/8/8/8/4N3/8/8/K3R3 w");
    generate_moves(SELECT_CHECKS, 1);
    EXPECT_EQ(list_texts(),
              (Moves{"e4f6", "e4g5", "e4g3", "e4f2", "e4d2", "e4c3", "e4c5", "e4d6", "e4f6", "e4d6"}));
    for (int slot = 1; slot <= ply_count[0]; slot++)
        EXPECT_NE(move_stack[slot]->flags & MF_CHECK, 0u) << slot;
}

TEST(MoveGeneration, EnPassantAnswersAPawnCheck) {
    // The double step gives check: the king takes the pawn first (gain 1), then en
    // passant, then the king steps (lines before diagonals, never onto the checker).
    setup_position("8/3p4/8/4P3/4K3/8/8/k7 b");
    ASSERT_TRUE(play_line({"d7d5"}));
    EXPECT_EQ(list_texts(), (Moves{"e4d5", "e5d6", "e4d4", "e4f4", "e4e3", "e4f5", "e4d3", "e4f3"}));
    EXPECT_EQ(ply_flags[0], PF_IN_CHECK | PF_FULL);
}

TEST(MoveGeneration, BookCastlingNeedsRookAndPath) {
    // Make cannot castle without the rook or through pieces, so such book moves are refused.
    const struct {
        const char *fen;
        int to, accepted;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w", 97, 1},  {"4k3/8/8/8/8/8/8/R3K2R w", 93, 1},
        {"4k3/8/8/8/8/8/8/R3K1NR w", 97, 0}, {"4k3/8/8/8/8/8/8/RN2K3 w", 93, 0},
        {"4k3/8/8/8/8/8/8/4K3 w", 97, 0},
    };
    for (const auto &c : cases) {
        setup_position(c.fen);
        ply = root_ply = 1;
        list_base = ply_count[0];
        start_list();
        EXPECT_EQ(validate_book_move((SQ_E1 << 8) | c.to), c.accepted) << c.fen << " " << c.to;
        EXPECT_EQ(ply_count[1], c.accepted);
        if (c.accepted) {
            EXPECT_EQ(move_stack[list_base + 1]->flags & MF_CASTLE, MF_CASTLE);
        }
        ply = root_ply = 0;
        list_base = 0;
    }
}

} // namespace
