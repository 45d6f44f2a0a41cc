// The move reader: every accepted word form, refusals and the letter readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/commands.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/movegen.h"
#include "tests/move_text.h"
#include "tests/test_support.h"

namespace {

// Returns the move in slot as from, to and a promotion or 'e' letter; "" for no slot.
std::string move_of(int slot) { return slot <= 0 ? "" : record_text(*move_stack[slot], true); }

// Plays words from the current game position, each of which must be a legal move.
void play_words(std::initializer_list<const char *> words) {
    for (const char *w : words) {
        int slot = parse_move(w);
        ASSERT_NE(slot, 0) << w;
        play_move(slot);
        set_sides();
        turn_side = side_to_move;
        generate_moves(SELECT_ALL, 1);
    }
}

} // namespace

TEST(NotationMoveReader, WordsInEveryForm) {
    const char *start = "startpos";
    const char *two_knights = "4k3/8/8/8/8/8/3N4/4K1N1 w";
    const char *black_knights = "rnbqkb1r/ppp1pppp/5n2/3p4/8/8/PPPPPPPP/RNBQKBNR b";
    const char *pawn_captures = "4k3/8/8/8/8/2n5/1P1P4/4K3 w";
    const char *promotions = "3r3k/4P3/8/8/8/8/8/4K3 w";
    const char *white_castles = "4k3/8/8/8/8/8/8/R3K2R w";
    const char *black_castles = "r3k2r/8/8/8/8/8/8/4K3 b";
    const struct {
        const char *fen, *word, *move;
    } cases[] = {
        {start, "e2-e4", "e2e4"},
        {start, "E2-E4", "e2e4"},
        {start, "e2xe4", "e2e4"},
        {start, "Pe2-e4", "e2e4"},
        {start, " e2-e4 ", "e2e4"},
        {start, "e4", "e2e4"},
        {start, "e2e4", ""},
        {start, "Ng1-f3", "g1f3"},
        {start, "Nf3", "g1f3"},
        {start, "Nf3+", "g1f3"},
        {start, "Nf3!", "g1f3"},
        {start, "Nf3#", "g1f3"},
        {start, "Nb1-d2", ""},
        {start, "e5", ""},
        {start, "", ""},
        {start, "x", ""},
        {start, "nf3", ""},
        {start, "Ke2", ""},
        {two_knights, "Nf3", ""},
        {two_knights, "Ndf3", "d2f3"},
        {two_knights, "Ngf3", "g1f3"},
        {two_knights, "N1f3", "g1f3"},
        {two_knights, "N2f3", "d2f3"},
        {two_knights, "Nb3", "d2b3"},
        {two_knights, "Nd2-f3", "d2f3"},
        {two_knights, "Ng1f3", "g1f3"},
        {two_knights, "Nd2f3", "d2f3"},
        {two_knights, "Nd1f3", ""},
        {start, "Pe2e4", "e2e4"},
        {start, "Nb1d2", ""},
        {black_knights, "Nbd7", "b8d7"},
        {black_knights, "Nfd7", "f6d7"},
        {black_knights, "Nd7", ""},
        {black_knights, "Nb8xd7", "b8d7"},
        {pawn_captures, "bxc3", "b2c3"},
        {pawn_captures, "dxc3", "d2c3"},
        {pawn_captures, "Bxc3", ""},
        {pawn_captures, "xc3", ""},
        {promotions, "exd8=Q", "e7d8q"},
        {promotions, "exd8=N", "e7d8n"},
        {promotions, "exd8", "e7d8q"},
        {promotions, "e8q", "e7e8q"},
        {promotions, "e8=R", "e7e8r"},
        {promotions, "e8", "e7e8q"},
        {promotions, "e8b+", "e7e8b"},
        {promotions, "e7-e8N", "e7e8n"},
        {promotions, "e7xd8=B", "e7d8b"},
        {white_castles, "O-O", "e1g1"},
        {white_castles, "o-o", "e1g1"},
        {white_castles, "0-0", "e1g1"},
        {white_castles, "00", "e1g1"},
        {white_castles, "OO", "e1g1"},
        {white_castles, "OO!?", "e1g1"},
        {white_castles, "O-O-O", "e1c1"},
        {white_castles, "0-0-0", "e1c1"},
        {white_castles, "OOO", "e1c1"},
        {black_castles, "O-O", "e8g8"},
        {black_castles, "O-O-O", "e8c8"},
        // Letters past h name no square: 'k4' is not a3, nor 'k2' a1.
        {start, "k4", ""},
        {start, "Nk3", ""},
        {white_castles, "k2-a3", ""},
        {white_castles, "Rk3", ""},
        {white_castles, "Ra1-k3", ""},
        {start, "e2-z9", ""},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(setup_position(c.fen));
        turn_side = side_to_move;
        EXPECT_EQ(move_of(parse_move(c.word)), c.move) << c.fen << " / '" << c.word << "'";
    }
}

TEST(NotationMoveReader, EveryCharacterBelongsToTheMove) {
    // After 1. e4 d5 only exd5 ends on d5: junk after the square, a wrong piece letter, a
    // suffix the move does not make or bytes outside printable ASCII are no move at all.
    const char *after_e4_d5 = "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w";
    const char *promotions = "3r3k/4P3/8/8/8/8/8/4K3 w";
    const char *castles = "4k3/8/8/8/8/8/8/R3K2R w";
    const struct {
        const char *fen, *word, *move;
    } cases[] = {
        {after_e4_d5, "exd5", "e4d5"},
        {after_e4_d5, "e4xd5", "e4d5"},
        {after_e4_d5, "Pe4xd5", "e4d5"},
        {after_e4_d5, "exd5!?", "e4d5"},
        {after_e4_d5, "exd5+", "e4d5"},
        {after_e4_d5, "d5h8", ""},
        {after_e4_d5, "d5x", ""},
        {after_e4_d5, "d5zz", ""},
        {after_e4_d5, "d5-h8", ""},
        {after_e4_d5, "d5f3", ""},
        {after_e4_d5, "d5-e4", ""},
        {after_e4_d5, "xd5", "e4d5"},
        {after_e4_d5, "Qe4xd5", ""},
        {after_e4_d5, "Nexd5", ""},
        {after_e4_d5, "exd5ep", ""},
        {after_e4_d5, "exd5=Q", ""},
        {after_e4_d5, "e4xd5q", ""},
        {after_e4_d5,
         "foo\x01"
         "d5",
         ""},
        {after_e4_d5,
         "\xff"
         "d5",
         ""},
        {after_e4_d5, "1d5", ""},
        {after_e4_d5, "Nf3", "g1f3"},
        {after_e4_d5, "Nf3x", ""},
        {after_e4_d5, "Ng1-f3=", "g1f3"},
        {after_e4_d5, "Bg1-f3", ""},
        {promotions, "e8=Q+", "e7e8q"},
        {promotions, "e7-e8Q=", "e7e8q"},
        {promotions, "e8=K", ""},
        {promotions, "e8QQ", ""},
        {castles, "O-O+", "e1g1"},
        {castles, "O-O-O#", "e1c1"},
        {castles, "OOPS", ""},
        {castles, "O-Ox", ""},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(setup_position(c.fen));
        turn_side = side_to_move;
        EXPECT_EQ(move_of(parse_move(c.word)), c.move) << c.fen << " / '" << c.word << "'";
    }
}

TEST(NotationMoveReader, EnPassantOnlyRightAfterTheDoubleStep) {
    ASSERT_TRUE(setup_position("startpos"));
    turn_side = side_to_move;
    play_words({"e4", "a6", "e5", "d5"});
    EXPECT_EQ(move_of(parse_move("exd6ep")), "e5d6e");
    EXPECT_EQ(move_of(parse_move("exd6")), "e5d6e");
    EXPECT_EQ(move_of(parse_move("e5xd6e")), "e5d6e");
    play_words({"h3", "h6"});
    EXPECT_EQ(move_of(parse_move("exd6ep")), "");
}

TEST(NotationMoveReader, OverlongWordsAreRefused) {
    ASSERT_TRUE(setup_position("startpos"));
    std::string word(MOVE_WORD_SIZE - 6, ' ');
    EXPECT_EQ(move_of(parse_move((word + "e2-e4").c_str())), "e2e4"); // fits the buffer
    std::string longer(60, 'x');
    EXPECT_EQ(parse_move((longer + "e2-e4").c_str()), 0);
    EXPECT_EQ(parse_move(std::string(60, 'N').c_str()), 0);
}

TEST(NotationMoveReader, PromotionSuffixAndLetterPiece) {
    const struct {
        const char *text;
        int flag;
    } suffixes[] = {{"=Q", MF_PROMO_Q},
                    {"q", MF_PROMO_Q},
                    {"=n", MF_PROMO_N},
                    {"B", MF_PROMO_B},
                    {"r+", MF_PROMO_R},
                    {"ep", MF_EN_PASSANT},
                    {"e", MF_EN_PASSANT},
                    {"=e", 0},
                    {"", 0},
                    {"=", 0},
                    {"K", 0},
                    {"+", 0}};
    for (const auto &s : suffixes)
        EXPECT_EQ(promotion_suffix(s.text), s.flag) << s.text;
    EXPECT_EQ(letter_piece('K', 1), 0x93);
    EXPECT_EQ(letter_piece('p', 1), 0x50);
    EXPECT_EQ(letter_piece('n', 0), KNIGHT);
    EXPECT_EQ(letter_piece('Q', 0), QUEEN);
    EXPECT_EQ(letter_piece('x', 1), 0);
    const struct {
        char letter, digit;
        int square;
    } squares[] = {{'E', '2', 85},
                   {'a', '8', 21},
                   {'h', '1', 98},
                   {'H', '8', 28},
                   {'I', '1', OFF_BOARD_SQUARE},
                   {'K', '2', OFF_BOARD_SQUARE},
                   {'r', '2', OFF_BOARD_SQUARE},
                   {'Z', '9', OFF_BOARD_SQUARE},
                   {'a', '0', OFF_BOARD_SQUARE},
                   {'a', '9', OFF_BOARD_SQUARE},
                   {'@', '1', OFF_BOARD_SQUARE}};
    for (const auto &s : squares)
        EXPECT_EQ(square_of(s.letter, s.digit), s.square) << s.letter << s.digit;
}

TEST(NotationMoveReader, DuringASearchPieceTypesComeFromTheGamePosition) {
    // A pawn that a search promoted deep in its tree is still a pawn in the game's list.
    ASSERT_TRUE(setup_position("4k3/8/8/4p3/8/8/8/4K3 b - - 0 1"));
    memcpy(display_board, board, sizeof display_board); // the main loop's snapshot of the game position
    int pawn = board_index[square_at(5, 5)];
    int code = piece_table[pawn]->code;
    piece_table[pawn]->code = BLACK | QUEEN;
    search_flags |= SF_SEARCHING;
    EXPECT_EQ(move_of(parse_move("e4")), "e5e4");
    search_flags &= ~SF_SEARCHING;
    piece_table[pawn]->code = code;
}
