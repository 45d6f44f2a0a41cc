// Make and unmake, the record of moves made and repetition counts.
#include <gtest/gtest.h>

#include <cstring>

#include "position/board.h"
#include "position/game.h"
#include "position/invariants.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/search_state.h"
#include "tests/position_support.h"
#include "tests/test_support.h"

namespace {

// A snapshot of everything make and unmake must restore.
struct Snapshot {
    // The board is kept in three parallel arrays, piece codes, record numbers and masks, and a
    // move has to bring back all three.
    int board_[BOARD_SQUARES], index_[BOARD_SQUARES], mask_[BOARD_SQUARES];
    SideRecord white, black;
    uint32_t key, pkey;
    PieceRecord pieces[PIECE_RECORDS];
};

Snapshot take_snapshot() {
    Snapshot s;
    memcpy(s.board_, board, sizeof board);
    memcpy(s.index_, board_index, sizeof board_index);
    memcpy(s.mask_, board_mask, sizeof board_mask);
    s.white = white_side;
    s.black = black_side;
    s.key = hash_key;
    s.pkey = pawn_key;
    // piece_table holds pointers, so the records themselves are copied; saved pointers would show
    // later changes on both sides of the comparison.
    for (int i = 0; i < PIECE_RECORDS; i++)
        s.pieces[i] = *piece_table[i];
    return s;
}

// Records are compared as whole blocks of bytes, so a field added to SideRecord or PieceRecord is
// covered at once, while a new member of Snapshot needs its own term here.
bool same(const Snapshot &a, const Snapshot &b) {
    return memcmp(a.board_, b.board_, sizeof a.board_) == 0 &&
           memcmp(a.index_, b.index_, sizeof a.index_) == 0 &&
           memcmp(a.mask_, b.mask_, sizeof a.mask_) == 0 && memcmp(&a.white, &b.white, sizeof a.white) == 0 &&
           memcmp(&a.black, &b.black, sizeof a.black) == 0 && a.key == b.key && a.pkey == b.pkey &&
           memcmp(a.pieces, b.pieces, sizeof a.pieces) == 0;
}

TEST(MakeMove, EveryKindOfMoveIsRestored) {
    const struct {
        const char *fen;
        const char *move;
        uint32_t flag;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w", "e1g1", MF_CASTLE},    {"4k3/8/8/8/8/8/8/R3K3 w", "e1c1", MF_CASTLE},
        {"4k3/1P6/8/8/8/8/8/4K3 w", "b7b8n", MF_PROMO_N}, {"2r1k3/1P6/8/8/8/8/8/4K3 w", "b7c8q", MF_PROMO_Q},
        {"4k3/8/8/3pP3/8/8/8/4K3 w", "e1d2", 0},          {"4k2q/8/8/8/8/8/8/4K2R w", "h1h8", 0},
    };
    for (const auto &c : cases) {
        setup_position(c.fen);
        int slot = find_listed(c.move);
        ASSERT_NE(slot, 0) << c.move;
        // A case with flag 0 passes this line whatever flags its move has; it only checks that the
        // named flag is present.
        EXPECT_EQ(move_stack[slot]->flags & c.flag, c.flag);
        Snapshot before = take_snapshot();
        EXPECT_EQ(make_move(slot), 1);
        // Checked between make and unmake, because an error that unmake_move exactly reverses
        // would not show in the snapshots.
        EXPECT_TRUE(position_is_ok()) << c.move;
        unmake_move();
        EXPECT_TRUE(same(before, take_snapshot())) << c.move;
    }
}

TEST(MakeMove, CastlingMovesTheRook) {
    setup_position("4k3/8/8/8/8/8/8/R3K2R w");
    make_move(find_listed("e1g1"));
    EXPECT_EQ(board_index[97], 1);
    EXPECT_EQ(board[96], WHITE | ROOK);
    EXPECT_EQ(board[98], 0);
    // castled holds the ply of castling, positive for the king's side and negative for the queen's
    // side; 0 means not castled.
    EXPECT_EQ(white_side.castled, game_ply);
    unmake_move();
    EXPECT_EQ(white_side.castled, 0);
    make_move(find_listed("e1c1"));
    EXPECT_EQ(board[94], WHITE | ROOK);
    EXPECT_EQ(board[91], 0);
    EXPECT_EQ(white_side.castled, -game_ply);
    unmake_move();
}

TEST(MakeMove, EnPassantRemovesThePawnBeside) {
    setup_position("4k3/3p4/8/4P3/8/8/8/4K3 b");
    // The double step must be played as a game move, since the right to take en passant arises
    // from it.
    ASSERT_TRUE(play_line({"d7d5"}));
    int slot = find_listed("e5d6");
    ASSERT_NE(slot, 0);
    // The captured pawn stands on d5 (54) while the move ends on d6 (44), so its record number
    // cannot be found from the target square.
    EXPECT_EQ(move_stack[slot]->captured, board_index[54]);
    make_move(slot);
    EXPECT_EQ(board[54], 0);
    EXPECT_EQ(board[44], WHITE | PAWN);
    EXPECT_TRUE(position_is_ok());
    unmake_move();
    EXPECT_EQ(board[54], BLACK | PAWN);
}

TEST(MakeMove, PromotionChangesAndRestoresThePiece) {
    setup_position("4k3/1P6/8/8/8/8/8/4K3 w");
    int slot = find_listed("b7b8n");
    // The record number stays the same through promotion; only the record's contents change, so n
    // serves before and after.
    int n = move_stack[slot]->piece;
    make_move(slot);
    EXPECT_EQ(piece_table[n]->code, WHITE | KNIGHT);
    EXPECT_EQ(piece_table[n]->value, KNIGHT_VALUE);
    EXPECT_EQ(piece_table[n]->promoted_at, game_ply);
    unmake_move();
    EXPECT_EQ(piece_table[n]->code, WHITE | PAWN);
    EXPECT_EQ(piece_table[n]->value, PAWN_VALUE);
    EXPECT_EQ(piece_table[n]->promoted_at, 0);
}

TEST(MakeMove, IllegalMoveStaysUntilUnmade) {
    // The bishop on e2 is pinned against the king by the rook on e8.
    setup_position("4r1k1/8/8/8/8/8/4B3/4K3 w");
    ply = 1; // below the root: moves are added without a legality test
    // Ply 1's list starts behind the entries of ply 0, and the first move added lands at list_base
    // + 1.
    list_base = ply_count[0];
    start_list();
    add_move(85, 74, 0);
    int slot = list_base + 1;
    // A result of 0 means illegal, but the move is still on the board, so the caller must unmake
    // it just like a legal one. The score is set to the lowest value.
    EXPECT_EQ(make_move(slot), 0);
    EXPECT_EQ(move_stack[slot]->score, -INFINITE_SCORE);
    EXPECT_EQ(board[74], WHITE | BISHOP);
    unmake_move();
    EXPECT_EQ(board[85], WHITE | BISHOP);
    EXPECT_TRUE(position_is_ok());
    // Both are globals that the following tests expect at their root values.
    ply = 0;
    list_base = 0;
}

TEST(MakeMove, CheckFlagAndNullEntry) {
    setup_position("4k3/8/8/8/8/8/8/R3K3 w");
    int slot = find_listed("a1a8");
    EXPECT_NE(move_stack[slot]->flags & MF_CHECK, 0u); // set by the legality test
    make_move(slot);
    EXPECT_NE(move_stack[slot]->flags & MF_CHECK, 0u);
    unmake_move();
    EXPECT_NE(move_stack[slot]->flags & MF_CHECK, 0u);

    // An entry marked MF_NONE moves nothing and is not counted in stat_srch, yet it is entered in
    // ply_move, so make and unmake still come in pairs.
    Snapshot before = take_snapshot();
    MoveRecord *none = move_stack[0];
    MoveRecord saved = *none;
    none->flags = MF_NONE;
    long made = stat_srch;
    EXPECT_EQ(make_move(0), 0);
    EXPECT_EQ(ply_move[0], none);
    unmake_move();
    EXPECT_EQ(stat_srch, made);
    EXPECT_TRUE(same(before, take_snapshot()));
    *none = saved;
}

TEST(MakeMove, KinglessSideIsNeverIllegal) {
    setup_position("8/8/8/8/8/8/r7/R7 w");
    EXPECT_NE(find_listed("a1b1"), 0); // no white king: any rook move stands
}

// Counts back from the latest move: 1 is e7-e5, and -2 reaches e2-e4.
TEST(MakeMove, GetMoveWalksThroughTheGame) {
    setup_position("startpos");
    EXPECT_EQ(get_move(1), nullptr);
    ASSERT_TRUE(play_line({"e2e4", "e7e5"}));
    const MoveRecord *last = get_move(1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->from, 35);
    EXPECT_EQ(get_move(-2)->from, 85);
    // game_ply is 3 after two moves, so this asks for a third move back, before the start of the
    // game.
    EXPECT_EQ(get_move(game_ply), nullptr);
}

TEST(MakeMove, RepetitionCounts) {
    // Nf3 after the knights went out and back 0, 1 and 2 times: the position after it was
    // seen that often, and the list marks it as a repetition, then as final.
    const struct {
        int count;
        uint32_t marks;
    } rounds[] = {{0, 0}, {1, MF_REPEAT}, {2, MF_REPEAT | MF_FINAL}};
    setup_position("startpos");
    for (const auto &r : rounds) {
        int slot = find_listed("g1f3");
        ASSERT_NE(slot, 0);
        EXPECT_EQ(move_stack[slot]->flags & (MF_REPEAT | MF_FINAL), r.marks) << r.count;
        make_move(slot);
        // The count covers earlier occurrences only, without the present one: 2 means the position
        // now stands for the third time.
        EXPECT_EQ(repetition_count(slot), r.count);
        unmake_move();
        ASSERT_TRUE(play_line({"g1f3", "g8f6", "f3g1", "f6g8"}));
    }
}

TEST(MakeMove, HundredReversiblePliesCountAsDraw) {
    // A game of 120 reversible knight moves, each to a position never seen again.
    setup_position("startpos");
    const int moves = 120;
    for (int i = 0; i < moves; i++) {
        // The history is filled against the end of the array: the latest move is at HISTORY_SIZE -
        // 1, and with 120 moves the first is at HISTORY_SIZE - 120.
        HistoryEntry &e = game_history[HISTORY_SIZE - moves + i];
        e.move = MoveRecord{7, 92, 73, 0, 0, 0};
        // The keys all differ, so a count of 2 can come only from the number of reversible plies
        // and not from a repetition.
        e.key = 0x10000u + (uint32_t)i;
    }
    game_ply = moves + 1;
    set_sides();
    const struct {
        int capture_at; // plies back of a capture in the history, 0 for none
        int count;
    } cases[] = {{0, 2}, {100, 2}, {99, 0}, {50, 0}};
    // The move made below counts too. A capture 100 plies back leaves 99 reversible game moves,
    // and the new one makes 100, which counts as 2; a capture 99 back leaves 98 + 1 = 99, which
    // counts as 0.
    for (const auto &c : cases) {
        if (c.capture_at) game_history[HISTORY_SIZE - c.capture_at].move.captured = 25;
        generate_moves(SELECT_ALL, 1);
        int slot = find_listed(game_ply & 1 ? "g1f3" : "g8f6");
        ASSERT_NE(slot, 0);
        make_move(slot);
        EXPECT_EQ(repetition_count(slot), c.count) << c.capture_at;
        unmake_move();
        if (c.capture_at) game_history[HISTORY_SIZE - c.capture_at].move.captured = 0;
    }
}

TEST(MakeMove, GetMoveInsideASearch) {
    // Two game moves, then two search moves at plies 1 and 2 (root ply 1).
    setup_position("startpos");
    ASSERT_TRUE(play_line({"e2e4", "e7e5"}));
    // With root_ply at 1 the search moves get their own lists above ply 0, whose list stays in
    // place below them.
    ply = root_ply = 1;
    list_base = ply_count[0];
    generate_moves(SELECT_ALL, 1);
    int first = list_base + 1;
    int nf3 = first;
    // The search has no other end than finding the move, so it must be one that is in the list.
    while (coordinate_text(nf3) != "g1f3")
        nf3++;
    ASSERT_EQ(make_move(nf3), 1);
    flip_side(+1);
    // Moves the base past ply 1's list, so that generating ply 2 does not overwrite the entry just
    // made.
    list_base += ply_count[1];
    ply = 2;
    generate_moves(SELECT_ALL, 1);
    int nc6 = list_base + 1;
    while (coordinate_text(nc6) != "b8c6")
        nc6++;
    ASSERT_EQ(make_move(nc6), 1);
    flip_side(+1);
    ply = 3;
    EXPECT_EQ(get_move(1), move_stack[nc6]);
    EXPECT_EQ(get_move(2), move_stack[nf3]);
    EXPECT_EQ(get_move(-2), move_stack[nf3]);
    // Two search moves lie between the root and ply 3, so the third move back is the latest one of
    // the game, at HISTORY_SIZE - 1.
    EXPECT_EQ(get_move(3), &game_history[HISTORY_SIZE - 1].move); // e7-e5
    EXPECT_EQ(get_move(4), &game_history[HISTORY_SIZE - 2].move); // e2-e4
    EXPECT_EQ(get_move(5), nullptr);                              // before the game
    // Unwind.
    ply = 2;
    // Undone in reverse order: the side and ply go back before each unmake, and list_base returns
    // to ply 1's list before the first search move is taken back.
    flip_side(-1);
    unmake_move();
    list_base = ply_count[0];
    ply = 1;
    flip_side(-1);
    unmake_move();
    ply = root_ply = 0;
    list_base = 0;
    EXPECT_TRUE(position_is_ok());
}

// In the second case the bishop's 9 moves and the king's 4 make 13 generated and made, of which
// only the king's 4 stay listed.
TEST(MakeMove, CountersOfMovesMade) {
    // The pinned bishop's nine moves are made for the legality test and dropped.
    const struct {
        const char *fen;
        long generated, made, captures;
        int listed;
    } cases[] = {
        {"startpos", 20, 20, 0, 20},
        {"4r1k1/8/8/8/8/8/4B3/4K3 w", 13, 13, 0, 4},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w", 7, 7, 1, 7},
    };
    for (const auto &c : cases) {
        setup_position(c.fen);
        // The counters run on from whatever came before, so only their growth during the one call
        // below is compared.
        long gen = stat_gen, srch = stat_srch, caps = stat_captures;
        generate_moves(SELECT_ALL, 1);
        EXPECT_EQ(stat_gen - gen, c.generated) << c.fen;
        EXPECT_EQ(stat_srch - srch, c.made) << c.fen;
        EXPECT_EQ(stat_captures - caps, c.captures) << c.fen;
        EXPECT_EQ(ply_count[0], c.listed) << c.fen;
    }
}

TEST(MakeMove, ReturningToTheStartRepeatsIt) {
    // The start position is an occurrence of its own: reaching it again is its second one,
    // and the third one is final.
    setup_position("startpos");
    // Three of the four knight moves are played, leaving f6g8 in the list as the move that brings
    // the start position back.
    ASSERT_TRUE(play_line({"g1f3", "g8f6", "f3g1"}));
    int slot = find_listed("f6g8");
    ASSERT_NE(slot, 0);
    EXPECT_EQ(move_stack[slot]->flags & (MF_REPEAT | MF_FINAL), MF_REPEAT);
    // Another full round makes the next f6g8 the third occurrence, so it carries MF_FINAL as well.
    ASSERT_TRUE(play_line({"f6g8", "g1f3", "g8f6", "f3g1"}));
    slot = find_listed("f6g8");
    ASSERT_NE(slot, 0);
    EXPECT_EQ(move_stack[slot]->flags & (MF_REPEAT | MF_FINAL), MF_REPEAT | MF_FINAL);
    // A set-up position counts the same way.
    setup_position("4k3/8/8/8/8/8/8/R2K4 w - - 0 1");
    ASSERT_TRUE(play_line({"a1a2", "e8d8", "a2a1"}));
    slot = find_listed("d8e8");
    ASSERT_NE(slot, 0);
    EXPECT_EQ(move_stack[slot]->flags & (MF_REPEAT | MF_FINAL), MF_REPEAT);
}

} // namespace
