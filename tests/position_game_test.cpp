// Game operations: history, take-back and replay, square edits, game state, activity.
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/commands.h"
#include "notation/forsyth.h"
#include "position/board.h"
#include "position/game.h"
#include "position/invariants.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/start_up.h"
#include "search/search_state.h"
#include "tests/position_support.h"
#include "tests/test_support.h"

namespace {

TEST(GameMoves, PlayMoveFillsTheHistory) {
    setup_position("startpos");
    ASSERT_TRUE(play_line({"e2e4"}));
    const HistoryEntry &e = game_history[HISTORY_SIZE - 1];
    EXPECT_EQ(e.move.piece, 13);
    EXPECT_EQ(e.move.from, 85);
    EXPECT_EQ(e.move.to, 65);
    EXPECT_EQ(e.move.captured, 0);
    EXPECT_EQ(e.key, hash_key);
    EXPECT_EQ(game_ply, 2);
    EXPECT_NE(game_history[0].move.flags & MF_NONE, 0u);
}

TEST(GameMoves, TakeBackAndRedo) {
    setup_position("startpos");
    EXPECT_EQ(take_back(), 0);
    uint32_t key = hash_key;
    SideRecord white = white_side;
    ASSERT_TRUE(play_line({"e2e4"}));
    EXPECT_EQ(take_back(), 1);
    set_sides();
    EXPECT_EQ(game_ply, 1);
    EXPECT_EQ(hash_key, key);
    EXPECT_EQ(memcmp(&white, &white_side, sizeof white), 0);
    EXPECT_TRUE(position_is_ok());
    generate_moves(SELECT_ALL, 1);
    EXPECT_EQ(redo_move(0), 1);
    EXPECT_EQ(board[65], WHITE | PAWN);
    set_sides();
    generate_moves(SELECT_ALL, 1);
    EXPECT_EQ(redo_move(0), 0);
}

TEST(GameMoves, NotationHints) {
    const struct {
        const char *fen;
        const char *move;
        uint32_t hint;
    } cases[] = {
        {"4k3/8/8/8/8/5N2/8/1N2K3 w", "b1d2", MF_FILE},
        {"4k3/8/8/R7/8/8/8/R3K3 w", "a1a3", MF_RANK},
        {"4k3/8/8/8/8/8/8/1N2K3 w", "b1d2", 0},
    };
    for (const auto &c : cases) {
        setup_position(c.fen);
        ASSERT_TRUE(play_line({c.move})) << c.move;
        EXPECT_EQ(get_move(1)->flags & (MF_FILE | MF_RANK), c.hint) << c.fen;
    }
}

TEST(GameMoves, GameStateCodes) {
    const struct {
        const char *fen;
        int engine;
        int state;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 b", 0, STATE_DRAW},        // K v K
        {"4k3/8/8/8/8/8/8/4KN2 b", 0, STATE_DRAW},       // K+N v K
        {"4kn2/8/8/8/8/8/8/4KB2 b", 0, STATE_DRAW},      // K+B v K+N
        {"4k3/8/8/8/8/8/8/3NKN2 b", 0, STATE_YOUR_MOVE}, // K+N+N v K is no draw
        {"4k3/8/8/8/8/8/8/4K2R b", BLACK, STATE_MY_MOVE},
        {"7k/8/6Q1/8/8/8/8/1K6 b", 0, STATE_STALEMATE}, // stalemate
    };
    for (const auto &c : cases) {
        setup_position(c.fen);
        engine_side = c.engine;
        EXPECT_EQ(game_state(), c.state) << c.fen;
    }
    engine_side = 0;
}

TEST(GameMoves, FoolsMate) {
    const struct {
        int engine;
        int state;
    } cases[] = {{WHITE, STATE_ENGINE_MATED}, {BLACK, STATE_ENGINE_MATES}, {0, STATE_MATE}};
    for (const auto &c : cases) {
        setup_position("startpos");
        ASSERT_TRUE(play_line({"f2f3", "e7e5", "g2g4", "d8h4"}));
        engine_side = c.engine;
        EXPECT_EQ(game_state(), c.state);
        EXPECT_NE(get_move(1)->flags & MF_FINAL, 0u);
    }
    engine_side = 0;
}

TEST(GameMoves, ThreefoldRepetitionIsADraw) {
    setup_position("startpos");
    ASSERT_TRUE(play_line({"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"}));
    EXPECT_EQ(game_state(), STATE_YOUR_MOVE);
    // The start position now stands for the third time: the game's first occurrence counts.
    ASSERT_TRUE(play_line({"f6g8"}));
    EXPECT_EQ(game_state(), STATE_DRAW);
}

TEST(GameMoves, ARepetitionNeedsTheSameCastlingAndEnPassantRights) {
    // Each line brings a placement back three times with the same side to move, but the first
    // time with a right that the later ones lack: the king could still castle, or black could
    // take en passant.  Only one more round makes three positions with the same rights.
    const struct {
        const char *fen;
        std::vector<std::string> line, round;
    } cases[] = {
        // The king's first step gives up castling (found in a match game as a false claim).
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1",
         {"e1f1", "e8f8", "f1e1", "f8e8", "e1f1", "e8f8", "f1e1", "f8e8"},
         {"e1f1", "e8f8", "f1e1", "f8e8"}},
        // The rook's first step gives up castling while the king stays.
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1",
         {"h1h2", "e8f8", "h2h1", "f8e8", "h1h2", "e8f8", "h2h1", "f8e8"},
         {"h1h2", "e8f8", "h2h1", "f8e8"}},
        // After e2-e4 black may take en passant once, and never after the kings' walk.
        {"4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1",
         {"e2e4", "e8d8", "e1d1", "d8e8", "d1e1", "e8d8", "e1d1", "d8e8", "d1e1"},
         {"e8d8", "e1d1", "d8e8", "d1e1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        setup_position(c.fen);
        ASSERT_TRUE(play_line(c.line));
        EXPECT_NE(game_state(), STATE_DRAW);
        ASSERT_TRUE(play_line(c.round));
        EXPECT_EQ(game_state(), STATE_DRAW);
    }
}

TEST(SquareEdits, PiecesAndRecords) {
    start_engine();
    new_position(CMD_CLEAR);
    set_sides();
    // A pawn on its home rank may step twice; elsewhere it counts as moved.
    EXPECT_EQ(put_piece(WHITE | PAWN, 85), CMD_SQUARE);
    EXPECT_EQ(piece_table[board_index[85]]->moves_made, 0);
    EXPECT_EQ(put_piece(WHITE | PAWN, 75), CMD_SQUARE);
    EXPECT_EQ(piece_table[board_index[75]]->moves_made, 1);
    EXPECT_NE(white_side.moved & piece_bit(board_index[75]), 0u);
    // Kings: one per side.
    EXPECT_EQ(put_piece(WHITE | KING, 95), CMD_SQUARE);
    EXPECT_EQ(put_piece(WHITE | KING, 94), 0);
    EXPECT_EQ(board[94], 0);
    // A third knight takes a free pawn slot.
    EXPECT_EQ(put_piece(WHITE | KNIGHT, 92), CMD_SQUARE);
    EXPECT_EQ(put_piece(WHITE | KNIGHT, 97), CMD_SQUARE);
    EXPECT_EQ(put_piece(WHITE | KNIGHT, 76), CMD_SQUARE);
    const PieceRecord *third = piece_table[board_index[76]];
    EXPECT_GE(board_index[76], 9);
    EXPECT_LE(board_index[76], 16);
    EXPECT_EQ(third->value, KNIGHT_VALUE);
    EXPECT_EQ(third->promoted_at, game_ply);
    EXPECT_EQ(third->code, WHITE | KNIGHT);
    // The same piece again changes nothing; clearing a square frees its record.
    EXPECT_EQ(put_piece(WHITE | KNIGHT, 76), CMD_SQUARE);
    EXPECT_EQ(put_piece(0, 76), CMD_SQUARE);
    EXPECT_EQ(board[76], 0);
    EXPECT_EQ(piece_table[board_index[75]]->code, WHITE | PAWN);
    EXPECT_TRUE(position_is_ok());
    EXPECT_EQ(memcmp(setup_board, board, sizeof board), 0);
    EXPECT_NE(game_flags & GF_SET_UP, 0u);
}

TEST(SquareEdits, RefusalsChangeNothing) {
    setup_position("4k3/8/8/8/8/8/8/4K3 w");
    uint32_t key = hash_key;
    const struct {
        int code, sq;
    } refused[] = {
        {WHITE | KING, 50},
        {WHITE | KING, 20},
        {WHITE | KING, 99},
        {WHITE | KING, 0},
        {WHITE | KING, 119},
        {WHITE | KING, -5},
        {WHITE | KING, 500},
        {0x85, 55},
        {0x3F, 55},
        {0xFF, 55},
        {WHITE | BLACK | PAWN, 55},
        {BLACK | KING, 55}, // a second black king
    };
    for (const auto &r : refused) {
        EXPECT_EQ(put_piece(r.code, r.sq), 0) << r.code << " " << r.sq;
        EXPECT_EQ(hash_key, key);
    }
    EXPECT_TRUE(position_is_ok());
    // Replacing a piece by one that cannot be placed puts the old piece back.
    for (int sq : {81, 82, 83, 84, 85, 86, 87, 88})
        ASSERT_EQ(put_piece(WHITE | PAWN, sq), CMD_SQUARE);
    EXPECT_EQ(put_piece(WHITE | PAWN, 75), 0); // all eight pawn records in use
    EXPECT_EQ(put_piece(WHITE | KING, 81), 0);
    EXPECT_EQ(board[81], WHITE | PAWN);
    EXPECT_TRUE(position_is_ok());
}

TEST(SquareEdits, CapturedPromotedPawnComesBackAsPawn) {
    setup_position("r3k3/1P6/8/8/8/8/8/4K3 w");
    int n = board_index[32];
    ASSERT_TRUE(play_line({"b7b8q", "a8b8"}));
    EXPECT_EQ(piece_table[n]->square, 0);
    EXPECT_EQ(piece_table[n]->code, WHITE | QUEEN);
    EXPECT_EQ(put_piece(WHITE | PAWN, 84), CMD_SQUARE);
    EXPECT_EQ(board_index[84], n);
    EXPECT_EQ(board[84], WHITE | PAWN);
    EXPECT_EQ(piece_table[n]->value, PAWN_VALUE);
    EXPECT_TRUE(position_is_ok());
}

// Edits one square as SQ does and brings the ply-0 list up to date.
int edit_square(int code, int sq) {
    int r = put_piece(code, sq);
    set_sides();
    generate_moves(SELECT_ALL, 1);
    return r;
}

TEST(SquareEdits, TakeBackUndoAndReplayNeverCrossAnEdit) {
    // e2-e4, SQ e4=, TB: the move belongs to a position that no longer stands.
    setup_position("startpos");
    ASSERT_TRUE(play_line({"e2e4"}));
    ASSERT_EQ(edit_square(0, 65), CMD_SQUARE);
    uint32_t edited = hash_key;
    EXPECT_EQ(get_move(1), nullptr);
    EXPECT_EQ(take_back(), 0);
    EXPECT_EQ(hash_key, edited);
    EXPECT_TRUE(position_is_ok());
    // Moves after the edit go back to it, and no further; they replay as usual.
    ASSERT_TRUE(play_line({"e7e5", "g1f3"}));
    EXPECT_EQ(take_back(), 1);
    EXPECT_EQ(take_back(), 1);
    EXPECT_EQ(hash_key, edited);
    EXPECT_EQ(take_back(), 0);
    set_sides();
    generate_moves(SELECT_ALL, 1);
    EXPECT_EQ(redo_move(0), 1);
    EXPECT_EQ(board[55], BLACK | PAWN);
    // A move taken back before an edit is not replayed after it.
    setup_position("startpos");
    ASSERT_TRUE(play_line({"e2e4"}));
    EXPECT_EQ(take_back(), 1);
    set_sides();
    ASSERT_EQ(edit_square(WHITE | PAWN, 85), CMD_SQUARE); // the pawn already there: still an edit
    EXPECT_EQ(redo_move(0), 0);
    EXPECT_EQ(board[65], 0);
    EXPECT_TRUE(position_is_ok());
}

TEST(SquareEdits, RepetitionsCountOnlyFromTheEdit) {
    // The knights go out and back twice; with an edit between, the second round repeats nothing.
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edited" : "plain");
        setup_position("startpos");
        ASSERT_TRUE(play_line({"g1f3", "g8f6", "f3g1", "f6g8"}));
        if (edit) {
            ASSERT_EQ(edit_square(WHITE | PAWN, 81), CMD_SQUARE);
        }
        ASSERT_TRUE(play_line({"g1f3"}));
        EXPECT_EQ((get_move(1)->flags & MF_REPEAT) != 0, !edit);
    }
}

TEST(PlayablePositions, OneKingEachAndTheSideToMoveCannotTakeTheKing) {
    const struct {
        const char *fen;
        int colour;
        bool playable;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3", WHITE, true},
        {"4k3/4Q3/8/8/8/8/8/4K3", WHITE, false}, // white to move attacks the king on e8
        {"4k3/4Q3/8/8/8/8/8/4K3", BLACK, true},  // black in check, to move: an ordinary check
        {"4k3/8/8/8/8/8/8/8", WHITE, false},     // no white king
        {"8/8/8/8/8/8/8/4K3", BLACK, false},     // no black king
        {"8/8/8/8/8/8/8/8", WHITE, false},
        {"4k3/8/8/8/8/8/3p4/4K3", BLACK, false}, // the pawn on d2 takes the king on e1
        {"4k3/8/8/8/8/5n2/8/4K3", BLACK, false}, // the knight on f3 too
        {"4k3/8/8/8/8/5n2/8/4K3", WHITE, true},
        {"3k4/8/8/8/8/8/8/3K4", WHITE, true},
        {"8/8/8/8/8/8/8/3Kk3", WHITE, false}, // kings side by side
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        start_engine();
        parse_forsyth(c.fen);
        EXPECT_EQ(kings_are_legal(c.colour), c.playable);
    }
}

TEST(PlayablePositions, RestoreBringsBackTheSavedGame) {
    // A game with history, an edit and a promoted piece, saved; then another position.
    setup_position("r3k3/1P6/8/8/8/8/8/4K3 w");
    ASSERT_TRUE(play_line({"b7b8q", "a8b8", "e1e2"}));
    ASSERT_EQ(edit_square(WHITE | KNIGHT, 75), CMD_SQUARE);
    ASSERT_TRUE(play_line({"e8d7"}));
    int ply_before = game_ply, set_up_before = set_up_ply;
    uint32_t key = hash_key, pawns = pawn_key, flags = game_flags;
    int squares[BOARD_SQUARES];
    memcpy(squares, board, sizeof board);
    save_position();
    parse_forsyth("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    restore_position();
    EXPECT_EQ(memcmp(squares, board, sizeof board), 0);
    EXPECT_EQ(hash_key, key);
    EXPECT_EQ(pawn_key, pawns);
    EXPECT_EQ(game_ply, ply_before);
    EXPECT_EQ(set_up_ply, set_up_before);
    EXPECT_EQ(game_flags, flags);
    EXPECT_TRUE(position_is_ok());
    // The game goes on from there: its last move takes back, the edit stops the next one.
    EXPECT_EQ(take_back(), 1);
    EXPECT_EQ(take_back(), 0);
    EXPECT_TRUE(position_is_ok());
}

TEST(GameMoves, FindGameMove) {
    setup_position("startpos");
    EXPECT_NE(find_game_move(254, 65, 0), 0);
    EXPECT_EQ(find_game_move(85, 65, MF_PROMO_Q), 0);
    EXPECT_EQ(coordinate_text(find_game_move(85, 65, 0)), "e2e4");
    EXPECT_EQ(coordinate_text(find_game_move(255, 76, 0)), "g1f3");
    EXPECT_EQ(find_game_move(85, 55, 0), 0);
}

TEST(GameMoves, StepThroughMarks) {
    setup_position("startpos");
    const std::vector<std::string> line = {"g1f3", "g8f6", "b1c3", "b8c6", "e2e4", "e7e5", "d2d4", "d7d5"};
    ASSERT_TRUE(play_line(line));
    step_through(-1000);
    EXPECT_EQ(game_ply, 1);
    // Replay to the end, then mark the fourth move and step back to it.
    redo_limit = 1000;
    step_through(1000);
    EXPECT_EQ(game_ply, 9);
    get_history_move(5)->move.flags |= MF_MARK; // b8c6
    step_through(-1);
    EXPECT_EQ(game_ply, 5);
    EXPECT_NE(get_move(1)->flags & MF_MARK, 0u);
    step_through(+1);
    EXPECT_EQ(game_ply, 9);
}

TEST(Activity, RunningAverage) {
    start_engine();
    new_position(CMD_NEW_GAME);
    set_sides();
    ply_count[0] = 0;
    update_activity();
    EXPECT_EQ(activity_average, 134u);
    generate_moves(SELECT_ALL, 1);
    update_activity();
    EXPECT_EQ(activity_average, 127u);
}

TEST(Forsyth, ReadAndWrite) {
    start_engine();
    const struct {
        const char *text;
        int colour;
        const char *fen;
        const char *compact;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", BLACK,
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w", "rnbqkbnrpppppppp20P11PPPP1PPPRNBQKBNR"},
        {"4k3/8/8/8/8/8/8/4K3", WHITE, "4k3/8/8/8/8/8/8/4K3 w", "4k55K"},
        {"4k55K", WHITE, "4k3/8/8/8/8/8/8/4K3 w", "4k55K"},
        {"rnbqkbnrpppppppp32PPPPPPPPRNBQKBNR", WHITE, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
         "rnbqkbnrpppppppp32PPPPPPPPRNBQKBNR"},
        {"", WHITE, "8/8/8/8/8/8/8/8 w", ""},
        {"8/8/8/8/8/8/8/8 -", BLACK, "8/8/8/8/8/8/8/8 w", ""},
        {"4k3/8/8/8/8/8/8/4K3 B", BLACK, "4k3/8/8/8/8/8/8/4K3 w", "4k55K"},
        {"4k3/8/8/8/8/8/8/4K3 bw", WHITE, "4k3/8/8/8/8/8/8/4K3 w", "4k55K"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(parse_forsyth(c.text), c.colour) << c.text;
        EXPECT_STREQ(forsyth_text(board, 1), c.fen) << c.text;
        EXPECT_STREQ(forsyth_text(board, 0), c.compact) << c.text;
        EXPECT_TRUE(position_is_ok());
    }
}

TEST(Forsyth, BadTextIsHarmless) {
    // A text whose pieces do not all find a square and a record reads as refused (0).
    start_engine();
    std::string junk;
    for (int i = 0; i < 10000; i++)
        junk += (char)(1 + (i * 37) % 255);
    const int ANY = -1;
    const struct {
        std::string text;
        int colour;
    } cases[] = {{junk, ANY},
                 {std::string(10000, '9'), WHITE},
                 {std::string(10000, 'K'), 0},
                 {"KKKKQQQQQQQQQQQQQQQQQQQQQQQQ", 0},
                 {"xyz!@#$%^&*()", WHITE},
                 {"99999999999999999999K", 0},
                 {"k" + std::string(200, '1') + "K", 0},
                 {"4k3/8/8/8/8/8/8/4K3 b", BLACK}};
    for (const auto &c : cases) {
        int colour = parse_forsyth(c.text.c_str());
        if (c.colour == ANY)
            EXPECT_TRUE(colour == 0 || colour == WHITE || colour == BLACK);
        else
            EXPECT_EQ(colour, c.colour) << c.text.substr(0, 40);
        EXPECT_LE(white_side.count[KING], 1);
        EXPECT_LE(white_side.count[0], 16);
        EXPECT_TRUE(position_is_ok()) << c.text.substr(0, 40);
    }
    // Extra queens fill the free pawn slots, then stop.
    EXPECT_EQ(parse_forsyth("KQQQQQQQQQQQQQQQQQQQ"), 0);
    EXPECT_EQ(white_side.count[QUEEN], 9);
}

TEST(SquareEdits, ReplacedPromotedPieceIsResetToItsPawn) {
    // The queen in a pawn slot leaves h1 for a black rook and is a pawn again, off the board.
    setup_position("4k3/8/8/8/8/8/8/Q3K2Q w");
    int n = board_index[98];
    ASSERT_GE(n, 9);
    EXPECT_EQ(put_piece(WHITE | QUEEN, 98), CMD_SQUARE); // the same piece: nothing changes
    EXPECT_EQ(board_index[98], n);
    EXPECT_EQ(put_piece(BLACK | ROOK, 98), CMD_SQUARE);
    EXPECT_EQ(board[98], BLACK | ROOK);
    const PieceRecord *rec = piece_table[n];
    EXPECT_EQ(rec->square, 0);
    EXPECT_EQ(rec->code, WHITE | PAWN);
    EXPECT_EQ(rec->value, PAWN_VALUE);
    EXPECT_EQ(rec->promoted_at, 0);
    EXPECT_EQ(white_side.count[QUEEN], 1);
    EXPECT_TRUE(position_is_ok());
}

} // namespace
