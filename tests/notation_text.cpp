// The square, piece and move writers.
#include <gtest/gtest.h>

#include <string>

#include "notation/notation.h"
#include "position/board.h"
#include "position/move_stack.h"
#include "search/search_state.h"
#include "tests/position_support.h"
#include "tests/test_support.h"

// Checks the exact text, padding included, that is written for squares, pieces and moves. Moves
// come from hand-built records or from the generated move list, and the writer takes what they
// lack from global state: the piece table, the game ply and the search flags. The move tests
// therefore set up a position first, and those that change a piece record, the ply or the search
// flags by hand put them back.
TEST(NotationText, SquaresAndPieceLetters) {
    // Squares count ten to a rank from the eighth rank down, with the file as last digit: e2 is
    // (10 - 2) * 10 + 5 = 85.
    EXPECT_STREQ(square_text(21), "a8");
    EXPECT_STREQ(square_text(98), "h1");
    EXPECT_STREQ(square_text(95), "e1");
    EXPECT_STREQ(square_text(85), "e2");
    const struct {
        int code;
        char letter;
    } letters[] = {{0x93, 'K'}, {0x8B, 'Q'}, {0x8A, 'R'}, {0x89, 'B'}, {0x84, 'N'},
                   {0x90, 'P'}, {0x53, 'k'}, {0x4B, 'q'}, {0x4A, 'r'}, {0x49, 'b'},
                   {0x44, 'n'}, {0x50, 'p'}, {0, ' '},    {0x3F, '?'}, {0x81, '?'}};
    for (const auto &row : letters)
        EXPECT_EQ(piece_letter(row.code), row.letter) << row.code;
}

// Hints and end marks come from the record's flags, not from the board, so the records need not be
// playable: pawn 13 stands on e2 yet is written from e7. MF_FINAL with MF_CHECK gives "#", but
// MF_REPEAT beside them turns it into "=".
TEST(NotationText, LongAndShortFormsOfMoves) {
    ASSERT_TRUE(setup_position("startpos"));
    // Pieces of the start position: 1 white king, 3 rook a1, 7 knight b1, 8 knight g1, 13 pawn e2.
    const struct {
        int piece, from, to, captured;
        uint32_t flags;
        const char *long_form, *short_form;
    } cases[] = {
        {13, 85, 65, 0, 0, " e2-e4 ", "e4 "},
        {8, 97, 76, 0, MF_CHECK, "Ng1-f3+", "Nf3+"},
        {13, 35, 24, 18, MF_PROMO_Q | MF_CHECK | MF_FINAL, " e7xd8Q#", "exd8=Q#"},
        {13, 35, 25, 0, MF_PROMO_N, " e7-e8N ", "e8=N "},
        {13, 55, 44, 28, MF_EN_PASSANT, " e5xd6e ", "exd6ep "},
        {1, 95, 97, 0, MF_CASTLE, "   O-O ", "O-O "},
        {1, 95, 93, 0, MF_CASTLE | MF_CHECK, " O-O-O+", "O-O-O+"},
        {7, 92, 84, 0, MF_FILE, "Nb1-d2 ", "Nbd2 "},
        {3, 95, 85, 0, MF_RANK, "Re1-e2 ", "R1e2 "},
        {7, 92, 84, 20, MF_FILE | MF_RANK, "Nb1xd2 ", "Nb1xd2 "},
        {8, 97, 76, 0, MF_FINAL | MF_REPEAT | MF_CHECK, "Ng1-f3=", "Nf3="},
        {8, 97, 76, 0, MF_FINAL, "Ng1-f3=", "Nf3="},
    };
    for (const auto &c : cases) {
        MoveRecord rec = {(uint8_t)c.piece, (uint8_t)c.from, (uint8_t)c.to, (uint8_t)c.captured, c.flags, 0};
        EXPECT_EQ(std::string(move_text(&rec, 1)), c.long_form);
        EXPECT_EQ(std::string(move_text(&rec, 0)), c.short_form);
    }
    // MF_NONE decides the text alone: neither the captured 33 nor MF_FINAL leaves a trace in it.
    MoveRecord none = {0, 0, 0, 33, MF_NONE | MF_FINAL, 0};
    EXPECT_STREQ(move_text(nullptr, 1), "   ***");
    EXPECT_STREQ(move_text(&none, 0), "   ...");
}

// While SF_SEARCHING is set, MF_FINAL adds no mark: the mate shows only its check, and the final
// move without check ends in a space instead of "=".
TEST(NotationText, EndMarkWaitsForTheSearchToEnd) {
    ASSERT_TRUE(setup_position("startpos"));
    MoveRecord mate = {8, 97, 76, 0, MF_FINAL | MF_CHECK, 0};
    search_flags |= SF_SEARCHING;
    EXPECT_STREQ(move_text(&mate, 0), "Nf3+");
    mate.flags = MF_FINAL;
    EXPECT_STREQ(move_text(&mate, 0), "Nf3 ");
    // The flag is global, so leaving it set would change the end marks in later tests.
    search_flags &= ~SF_SEARCHING;
}

TEST(NotationText, APromotedPawnWritesAsAPawnUpToItsPromotion) {
    ASSERT_TRUE(setup_position("startpos"));
    PieceRecord *pawn = piece_table[13];
    int saved_code = pawn->code, saved_ply = game_ply;
    // Gives the record by hand the state it has after e8=Q at ply 15. The writer must then compare
    // game_ply with promoted_at, since the code alone says queen for every move of this piece.
    pawn->code = WHITE | QUEEN;
    pawn->promoted_at = 15;
    MoveRecord promotion = {13, 35, 25, 0, MF_PROMO_Q, 0};
    game_ply = 15;
    EXPECT_STREQ(move_text(&promotion, 0), "e8=Q ");
    // Its moves before the promotion are a pawn's, in both forms.
    MoveRecord earlier[] = {{13, 85, 65, 0, 0, 0}, {13, 45, 34, 14, 0, 0}};
    game_ply = 1;
    EXPECT_STREQ(move_text(&earlier[0], 0), "e4 ");
    EXPECT_STREQ(move_text(&earlier[0], 1), " e2-e4 ");
    game_ply = 13;
    EXPECT_STREQ(move_text(&earlier[1], 0), "exd7 ");
    EXPECT_STREQ(move_text(&earlier[1], 1), " e6xd7 ");
    game_ply = 15;
    MoveRecord later = {13, 25, 21, 0, 0, 0};
    // Ply 17 lies past the promotion at 15, so the same record now writes as a queen.
    game_ply = 17;
    EXPECT_STREQ(move_text(&later, 0), "Qa8 ");
    EXPECT_STREQ(move_text(&later, 1), "Qe8-a8 ");
    pawn->code = saved_code;
    pawn->promoted_at = 0;
    game_ply = saved_ply;
}

TEST(NotationText, AnExtraPieceFromASetUpWritesItsOwnLetter) {
    // The second queen sits in a pawn's record from the set-up on, and was never a pawn.
    ASSERT_TRUE(setup_position("4k3/Q7/8/8/8/8/7Q/4K3 w"));
    int extra = board_index[square_at(8, 2)];
    // Records 9 to 16 are White's pawn slots.
    ASSERT_GE(extra, 9);
    ASSERT_LE(extra, 16);
    int slot = find_listed("h2d6");
    ASSERT_NE(slot, 0);
    EXPECT_STREQ(move_text(move_stack[slot], 1), "Qh2-d6 ");
    // The queen on a7 cannot reach d6, so the short form needs no file or rank.
    EXPECT_STREQ(move_text(move_stack[slot], 0), "Qd6 ");
}
