// Board model, fixed tables and placement figures.
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/commands.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/invariants.h"
#include "position/start_up.h"
#include "tests/test_support.h"

namespace {

// Pins the first table entries as they stand after start_engine, so that when the hash figures of
// the next test move, a changed key table can be told from a change in how keys are used.
TEST(BoardModel, FirstRandomKeysAreFixed) {
    start_engine();
    EXPECT_EQ(random_keys[0], 0x00294823u);
    EXPECT_EQ(random_keys[1], 0x18BE6784u);
    EXPECT_EQ(random_keys[2], 0x4AE13D6Cu);
    EXPECT_EQ(random_keys[3], 0x2CD672AEu);
}

TEST(BoardModel, NewGameFigures) {
    start_engine();
    new_position(CMD_NEW_GAME);
    EXPECT_EQ(hash_key, 0x3A9D5B5Fu);
    EXPECT_EQ(pawn_key, 0x452B4CD8u);
    for (const SideRecord *s : {&white_side, &black_side}) {
        EXPECT_EQ(s->material, 26704);
        // Matches a count of the squares the pieces attack, own men included and pawns left out:
        // rooks 2 each, knights 3 each, bishops 2 each, queen 5, king 5, which makes 4 + 6 + 4 + 5
        // + 5 = 24.
        EXPECT_EQ(s->mobility, 24);
        EXPECT_EQ(s->count[0], 16);
    }
    // Square 85 is e2. Bit n - 1 stands for slot n, so 0xA3 names slots 1, 2, 6 and 8: king,
    // queen, f1 bishop and g1 knight.
    EXPECT_EQ(white_side.attacks[85], 0x00A3u);
    EXPECT_EQ(game_ply, 1);
    EXPECT_EQ(game_flags & GF_SET_UP, 0u);
    EXPECT_NE(game_flags & GF_SELECTIVE, 0u);
    EXPECT_TRUE(position_is_ok());
}

TEST(BoardModel, ClearedPosition) {
    start_engine();
    new_position(CMD_CLEAR);
    for (int sq = 21; sq <= 98; sq++) {
        if (is_playing_square(sq)) {
            EXPECT_EQ(board[sq], 0) << sq;
        }
    }
    EXPECT_EQ(board[20], BORDER);
    EXPECT_EQ(board_index[99], BORDER_PIECE);
    EXPECT_EQ(hash_key, 0u);
    EXPECT_EQ(pawn_key, 0u);
    // Square 0 lies outside the playing range 21 to 98, so it can mark a record whose piece is off
    // the board.
    for (int i = 0; i < PIECE_RECORDS; i++)
        EXPECT_EQ(piece_table[i]->square, 0);
    EXPECT_EQ(white_side.count[0], 0);
    EXPECT_EQ(black_side.count[0], 0);
    EXPECT_NE(game_flags & GF_SET_UP, 0u);
    // Any mode other than a new game behaves like a clear board.
    new_position(0x1234);
    EXPECT_EQ(white_side.count[0], 0);
}

// The side to move follows the parity of game_ply: odd is White, even is Black. flip_side moves
// the counter and swaps both side pointers together.
TEST(BoardModel, SidesFollowGamePly) {
    start_engine();
    new_position(CMD_NEW_GAME);
    set_sides();
    EXPECT_EQ(side_to_move, &white_side);
    flip_side(+1);
    EXPECT_EQ(game_ply, 2);
    EXPECT_EQ(side_to_move, &black_side);
    EXPECT_EQ(opponent, &white_side);
    flip_side(-1);
    EXPECT_EQ(side_to_move, &white_side);
}

TEST(BoardModel, RayStepsAndBitTables) {
    start_engine();
    const struct {
        int d, step;
    } rays[] = {{7, 1}, {-70, -10}, {33, 11}, {-27, -9}, {-1, -1}, {40, 10}, {-77, -11}, {18, 9}};
    // The difference of two squares on one line is the step times the distance, so 33 is three
    // steps of 11 and -27 three steps of -9.
    for (const auto &r : rays)
        EXPECT_EQ(ray_step(r.d), r.step) << r.d;
    EXPECT_EQ(bit_count[0xFF], 8);
    // Positions count from 1 here, which leaves 0 free to mean an empty mask; 0x18 has its bits at
    // places 4 and 5.
    EXPECT_EQ(low_bit[0], 0);
    EXPECT_EQ(low_bit[0x18], 4);
    EXPECT_EQ(high_bit[0x18], 5);
    // This table counts from 0, unlike low_bit and lowest_slot, so mixing them shifts a slot by
    // one.
    EXPECT_EQ(low_bit16[0x8000], 15);
    EXPECT_EQ(lowest_slot(0x0100), 9);
    EXPECT_EQ(highest_slot(0x0101), 9);
    EXPECT_EQ(slot_value_sum[0x03], 73); // king 64 + queen 9
    EXPECT_EQ(slot_value_sum[0xFC], 22);
}

TEST(Placement, RookThenBlockingPawn) {
    start_engine();
    new_position(CMD_CLEAR);
    place_piece(3, SQ_A1);
    const PieceRecord *rook = piece_table[3];
    EXPECT_EQ(rook->mobility, 14);
    EXPECT_EQ(rook->forward_mobility, 7);
    EXPECT_EQ(white_side.mobility, 14);
    for (int sq : {81, 71, 61, 51, 41, 31, 21, 92, 93, 94, 95, 96, 97, 98})
        EXPECT_EQ(white_side.attacks[sq], 0x4u) << sq;

    place_piece(25, 61); // black pawn a4
    // The pawn's own square still counts, as a capture: a2, a3 and a4 remain on the file, plus
    // seven squares along the rank.
    EXPECT_EQ(rook->mobility, 10);
    EXPECT_EQ(rook->forward_mobility, 3);
    EXPECT_EQ(white_side.attacks[51], 0u);
    uint32_t pawn = piece_bit(25);
    EXPECT_NE(black_side.attacked & pawn, 0u);
    EXPECT_NE(black_side.slider_attacked & pawn, 0u);
    // Being attacked and undefended is not enough for this mask. The cases here and in the next
    // test fit a rule that the attacker must be worth less than its victim.
    EXPECT_EQ(black_side.threatened & pawn, 0u);
    EXPECT_EQ(black_side.attacks[72], pawn);
    // Square 70 is a border square beside the a-file. Pawn attacks are entered there too, so the
    // map must not be read as playing squares only.
    EXPECT_EQ(black_side.attacks[70], pawn);
    EXPECT_TRUE(position_is_ok());

    remove_piece(25, 61);
    EXPECT_EQ(rook->mobility, 14);
    EXPECT_EQ(rook->forward_mobility, 7);
    EXPECT_TRUE(position_is_ok());
}

TEST(Placement, ThreatsFollowTheVictimsMask) {
    start_engine();
    new_position(CMD_CLEAR);
    place_piece(13, 65); // white pawn e4
    place_piece(23, 54); // black knight d5, attacked by the pawn
    EXPECT_NE(black_side.threatened & piece_bit(23), 0u);
    place_piece(2, 94);  // white queen d1
    place_piece(18, 24); // black queen d8: only the queen attacks it... through d5? no, the knight blocks
    remove_piece(23, 54);
    EXPECT_NE(black_side.attacked & piece_bit(18), 0u);
    // With the knight gone the queens face each other on the d-file, but an attacker of equal
    // value makes no threat.
    EXPECT_EQ(black_side.threatened & piece_bit(18), 0u);
    place_piece(17, 55); // black king e5... attacked by nothing
    EXPECT_EQ(black_side.threatened & 1u, 0u);
    // The same record is used again on d5, so it has to leave e5 first.
    remove_piece(17, 55);
    place_piece(17, 54); // black king d5: attacked by the pawn and the queen
    EXPECT_NE(black_side.threatened & 1u, 0u);
    EXPECT_TRUE(position_is_ok());
}

TEST(Placement, DoubledFilesAndConnectedRooks) {
    start_engine();
    new_position(CMD_CLEAR);
    place_piece(9, 81);
    place_piece(10, 71);
    EXPECT_EQ(white_side.doubled_files, 0x01u);
    place_piece(11, 61);
    EXPECT_EQ(white_side.doubled_files, 0x01u);
    remove_piece(9, 81);
    // Pawns on a3 and a4 remain, so the bit may clear only when the count on the file drops from
    // two to one.
    EXPECT_EQ(white_side.doubled_files, 0x01u);
    remove_piece(10, 71);
    EXPECT_EQ(white_side.doubled_files, 0u);
    EXPECT_EQ(white_side.file_pawns[0], 1);
    EXPECT_EQ(white_side.pawn_files, 0x01u);

    place_piece(3, SQ_A1);
    place_piece(4, SQ_H1);
    // Bits 2 and 3 are the rooks in slots 3 and 4; the king placed between them on e1 clears both.
    EXPECT_EQ(white_side.rooks_connected, 0x0C);
    place_piece(1, SQ_E1);
    EXPECT_EQ(white_side.rooks_connected, 0);
    EXPECT_TRUE(position_is_ok());
}

TEST(Placement, AnyOrderGivesTheStartPosition) {
    start_engine();
    new_position(CMD_NEW_GAME);
    // Copies are needed because the clear below resets the live side records.
    SideRecord white = white_side, black = black_side;
    uint32_t key = hash_key;
    new_position(CMD_CLEAR);
    // Even slots go down first and odd ones afterwards, so lines opened by early sliders must be
    // cut again by later pieces. An update that depends on placing order would show in the
    // comparisons.
    for (int n = 32; n >= 1; n -= 2)
        place_piece(n, initial_pieces[n].square);
    for (int n = 1; n <= 31; n += 2)
        place_piece(n, initial_pieces[n].square);
    EXPECT_EQ(hash_key, key);
    EXPECT_EQ(white_side.mobility, 24);
    EXPECT_EQ(memcmp(white_side.attacks, white.attacks, sizeof white.attacks), 0);
    EXPECT_EQ(memcmp(black_side.attacks, black.attacks, sizeof black.attacks), 0);
    EXPECT_EQ(white_side.defended, white.defended);
    EXPECT_EQ(black_side.present, black.present);
    EXPECT_TRUE(position_is_ok());
}

} // namespace
