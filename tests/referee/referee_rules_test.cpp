// The referee's own rules: FEN set-up, move texts both ways, the end of a game and claims.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/log.h"
#include "position/board.h"
#include "tests/referee/referee_rules.h"

namespace {

// Sets a FEN up, failing the test when it is refused.
void set_up(const char *fen) {
    const char *why = set_up_start(fen);
    // The assertion needs a void function and leaves only this helper when it fails, so the
    // calling test runs on after a refusal. The reason is streamed only on failure, when it is not
    // null.
    ASSERT_EQ(why, nullptr) << fen << ": " << why;
}

// Returns the slot of a coordinate move, 0 when it is not legal.
int slot_of(const std::string &coordinates) {
    // The search goes through the text of the legal moves, not through find_engine_move, so the
    // tests of that function have an independent answer to compare with.
    for (int i = 0; i < legal_move_count(); i++)
        if (coordinate_text(legal_move_slot(i)) == coordinates) return legal_move_slot(i);
    return 0;
}

// Plays coordinate moves; false as soon as one is not legal.
bool play(const std::vector<std::string> &moves) {
    for (const std::string &m : moves) {
        // The slot is looked up anew for each move, because every move played changes the legal
        // list. When a move is refused, the moves before it stay played.
        int slot = slot_of(m);
        if (!slot) return false;
        play_game_move(slot);
    }
    return true;
}

std::vector<std::string> repeated(const std::vector<std::string> &moves, int times) {
    std::vector<std::string> all;
    for (int i = 0; i < times; i++)
        all.insert(all.end(), moves.begin(), moves.end());
    return all;
}

TEST(RefereeSan, TableOfPositions) {
    // Expected texts carry no check marks. The three-queen rows show how much origin is written:
    // a1 shares its file with a3 and its rank with c1, so it needs both ("Qa1b2"), while c1 is
    // alone on its file ("Qcb2") and a3 alone on its rank ("Q3b2").
    const struct {
        const char *fen, *move, *san;
    } rows[] = {
        {"startpos", "e2e4", "e4"},
        {"startpos", "g1f3", "Nf3"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
        {"8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8q", "a8=Q"},
        {"8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8n", "a8=N"},
        {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7b8r", "axb8=R"},
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "b1d2", "Nbd2"}, // by file
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "f1d2", "Nfd2"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"}, // by rank
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a5a3", "R5a3"},
        {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"}, // by file and rank
        {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "c1b2", "Qcb2"},
        {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a3b2", "Q3b2"},
        {"4r1k1/8/8/8/8/2N1N3/8/4K3 w - - 0 1", "c3d5", "Nd5"}, // the pinned knight is no rival
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "e5d6", "exd6"},  // en passant
        {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", "Qxd5"},
        {"4k3/8/8/8/8/8/4p3/3RK3 b - - 0 1", "e2d1q", "exd1=Q"},
    };
    for (const auto &r : rows) {
        set_up(r.fen);
        int slot = slot_of(r.move);
        // Slot 0 means the move is not in the legal list, so the row must stop here before
        // san_text is asked about it.
        ASSERT_NE(slot, 0) << r.fen << " " << r.move;
        EXPECT_EQ(std::string(san_text(slot)), r.san) << r.fen << " " << r.move;
        EXPECT_EQ(find_engine_move(r.san), slot) << r.san;
    }
}

TEST(RefereeSan, EveryLegalMoveReadsBackInBothForms) {
    // The positions are picked for moves whose texts are easily confused: castling, three queens
    // reaching one square, and a last one with promotions by push and by capture beside an
    // en-passant capture.
    const char *fens[] = {
        "startpos",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1",
        "r3k2r/1P6/8/3pP3/8/8/6p1/R3K2R w KQkq d6 0 1",
    };
    for (const char *fen : fens) {
        set_up(fen);
        // An empty list would let the loop below pass without comparing anything.
        ASSERT_GT(legal_move_count(), 0);
        for (int i = 0; i < legal_move_count(); i++) {
            int slot = legal_move_slot(i);
            std::string san = san_text(slot), coordinates = coordinate_text(slot);
            EXPECT_EQ(find_engine_move(san.c_str()), slot) << fen << " " << san;
            EXPECT_EQ(find_engine_move(coordinates.c_str()), slot) << fen << " " << coordinates;
        }
    }
}

TEST(RefereeSan, EngineMoveForms) {
    set_up("r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // Accepted spellings include zeros for castling, either case of the promotion letter, a
    // missing "=", a trailing "+" and more origin than needed. Refused are a promotion without its
    // piece or to a king, castling written as "Kg1" or as the king taking its rook, and text left
    // over after a move.
    const struct {
        const char *text;
        const char *coordinates; // nullptr: no legal move
    } rows[] = {
        {"0-0", "e1g1"},    {"O-O-O", "e1c1"},    {"e1g1", "e1g1"}, {"b7b8Q", "b7b8q"},  {"b7b8=n", "b7b8n"},
        {"b8Q", "b7b8q"},   {"bxa8=Q+", "b7a8q"}, {"Rb1", "a1b1"},  {"Rab1", "a1b1"},    {"Rh1g1", "h1g1"},
        {"b7b8", nullptr},  {"e2e4", nullptr},    {"Rf2", nullptr}, {"Kg1", nullptr},    {"", nullptr},
        {"b7b8k", nullptr}, {"e1h1", nullptr},    {"zz", nullptr},  {"b7b8qq", nullptr},
    };
    for (const auto &r : rows) {
        int slot = find_engine_move(r.text);
        if (!r.coordinates)
            EXPECT_EQ(slot, 0) << r.text;
        else
            EXPECT_EQ(slot, slot_of(r.coordinates)) << r.text;
    }
    // Two rooks reach d1: the bare form names neither.
    set_up("4k3/8/8/8/8/8/8/R4RK1 w - - 0 1");
    EXPECT_EQ(find_engine_move("Rd1"), 0);
    // One file letter settles it: the a1 rook passes b1 and c1, the f1 rook passes e1, and both
    // paths are empty.
    EXPECT_EQ(find_engine_move("Rad1"), slot_of("a1d1"));
    EXPECT_EQ(find_engine_move("Rfd1"), slot_of("f1d1"));
}

TEST(RefereeSetUp, CastlingFieldIsHonoured) {
    // All four rooks and both kings stand at home, so the placement alone would suggest four
    // rights; "Kq" leaves one for each side.
    set_up("r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1");
    EXPECT_EQ(castling_rights(), CASTLE_WHITE_KING | CASTLE_BLACK_QUEEN);
    EXPECT_NE(slot_of("e1g1"), 0);
    EXPECT_EQ(slot_of("e1c1"), 0);
    // White's move is needed to reach black's castling, since the legal list covers the side to
    // move only.
    ASSERT_TRUE(play({"e1g1"}));
    EXPECT_NE(slot_of("e8c8"), 0);
    EXPECT_EQ(slot_of("e8g8"), 0);
    // With black to move and nothing attacking the king's path on either side, the missing rights
    // are the only thing that bars both castlings.
    set_up("r3k2r/8/8/8/8/8/8/R3K2R b - - 0 1");
    EXPECT_EQ(castling_rights(), 0);
    EXPECT_EQ(slot_of("e8c8"), 0);
    EXPECT_EQ(slot_of("e8g8"), 0);
}

TEST(RefereeSetUp, EnPassantFieldMakesTheCaptureLegal) {
    set_up("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
    EXPECT_TRUE(en_passant_possible());
    // The text must come back unchanged: the double step played during set-up may not show in the
    // clock (0) or in the move number (2).
    EXPECT_STREQ(position_fen(), "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
    // The same placement without the field: pawns standing side by side do not make the capture
    // legal.
    set_up("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 2");
    EXPECT_FALSE(en_passant_possible());
    // Black to move after white's double step.
    set_up("4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1");
    EXPECT_NE(slot_of("e4d3"), 0);
}

TEST(RefereeSetUp, FieldsAndMoveNumbers) {
    set_up("r3k2r/8/8/8/8/8/8/R3K2R b Kq - 7 31");
    EXPECT_EQ(colour_to_move(), BLACK);
    EXPECT_EQ(halfmove_clock, 7);
    // The number belongs to the move about to be made, so it stays 31 while black is to move and
    // becomes 32 after black's reply.
    EXPECT_EQ(current_move_number(), 31);
    EXPECT_STREQ(position_fen(), "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 7 31");
    ASSERT_TRUE(play({"e8d8"}));
    EXPECT_EQ(current_move_number(), 32);
    // The king's move drops black's remaining right, so "Kq" becomes "K", and being neither a
    // capture nor a pawn move it takes the clock from 7 to 8.
    EXPECT_STREQ(position_fen(), "r2k3r/8/8/8/8/8/8/R3K2R w K - 8 32");
    // Placement and side alone: no rights, no en passant, counters 0 and 1.
    set_up("r3k2r/8/8/8/8/8/8/R3K2R w");
    EXPECT_STREQ(position_fen(), "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1");
}

TEST(RefereeSetUp, BadFensAreRefused) {
    const char *fens[] = {
        "",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",          // seven ranks
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", // nine squares
        "rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", // no piece
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", // side
        "4k3/8/8/8/8/8/8/4K2K w - - 0 1",                           // two kings
        "4k3/8/8/8/8/8/8/8 w - - 0 1",                              // no white king
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",                           // pawn on the last rank
        "4k3/8/8/8/8/8/8/4K3 w K - 0 1",                            // right without its rook
        "4k3/8/8/8/8/8/8/4K2R w KK - 0 1",                          // right twice
        "4k3/8/8/3pP3/8/8/8/4K3 w - e6 0 2",                        // no pawn passed e6
        "4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 2",                        // wrong rank
        "4k2R/8/8/8/8/8/8/4K3 w - - 0 1",                           // side not to move in check
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                           // no legal move
        "4k3/8/8/8/8/8/8/4K3 w - - x 1",                            // counter
        "4k3/8/8/8/8/8/8/4K3 w - - 0 0",                            // move number
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra",
        "4k3/8/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1", // more pieces than records
    };
    // Only a refusal is required here; the wording of the reason is left open.
    for (const char *fen : fens)
        EXPECT_NE(set_up_start(fen), nullptr) << fen;
}

TEST(RefereeEnd, MateStalemateAndFiftyMoves) {
    // An output of rules_end, read in this test only after an end has been reported.
    int result;
    set_up("startpos");
    ASSERT_TRUE(play({"f2f3", "e7e5", "g2g4"}));
    EXPECT_EQ(rules_end(&result), END_NONE);
    ASSERT_TRUE(play({"d8h4"}));
    EXPECT_EQ(rules_end(&result), END_CHECKMATE);
    // The side to move is the one that is mated, so the win goes to the other colour.
    EXPECT_EQ(result, RESULT_BLACK_WINS);

    // The stalemate is reached by a move because set-up refuses a start without legal moves; the
    // position after e7f7 is the very one listed among the bad FENs.
    set_up("7k/4Q3/6K1/8/8/8/8/8 w - - 0 1");
    ASSERT_TRUE(play({"e7f7"}));
    EXPECT_EQ(rules_end(&result), END_STALEMATE);
    EXPECT_EQ(result, RESULT_DRAW);

    set_up("4k3/8/8/8/8/8/3P3R/4K3 w - - 99 80");
    ASSERT_TRUE(play({"d2d3"})); // a pawn move starts the count again
    EXPECT_EQ(rules_end(&result), END_NONE);
    set_up("4k3/8/8/8/8/8/3P3R/4K3 w - - 99 80");
    // A quiet rook move takes the clock from 99 to 100, which is FIFTY_MOVE_PLIES. The rook and
    // pawn keep dead material from ending the game first.
    ASSERT_TRUE(play({"h2h3"}));
    EXPECT_EQ(rules_end(&result), END_FIFTY_MOVES);
    // Mate on the hundredth ply is mate.
    set_up("6k1/5ppp/8/8/8/8/8/R3K3 w - - 99 80");
    // The clock reaches 100 on this move too, so both ends apply at once and mate must be judged
    // first.
    ASSERT_TRUE(play({"a1a8"}));
    EXPECT_EQ(rules_end(&result), END_CHECKMATE);
    EXPECT_EQ(result, RESULT_WHITE_WINS);
}

TEST(RefereeEnd, RepetitionCountsSidePlacementCastlingAndEnPassant) {
    int result;
    const std::vector<std::string> knights = {"g1f3", "g8f6", "f3g1", "f6g8"};
    set_up("startpos");
    ASSERT_TRUE(play(knights));
    // The start counts as the first occurrence. Four plies bring back placement and side to move,
    // so one round gives 2 and the next gives 3.
    EXPECT_EQ(repetition_count(), 2);
    EXPECT_EQ(rules_end(&result), END_NONE);
    ASSERT_TRUE(play(knights));
    EXPECT_EQ(rules_end(&result), END_REPETITION);

    // The king's walk loses the castling rights: the start position never comes back.
    const std::vector<std::string> kings = {"e1f1", "e8f8", "f1e1", "f8e8"};
    set_up("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // Kings are home again at plies 4, 8 and 12, but without rights. If the key ignored castling,
    // ply 0 would count as well and ply 8 would already be the third occurrence.
    ASSERT_TRUE(play(repeated(kings, 2)));
    EXPECT_EQ(rules_end(&result), END_NONE);
    ASSERT_TRUE(play(kings));
    EXPECT_EQ(rules_end(&result), END_REPETITION);

    // After the double step the capture is possible; later the same placement is another position.
    const std::vector<std::string> walk = {"e8e7", "e1e2", "e7e8", "e2e1"};
    set_up("4k3/8/8/8/4p3/8/3P4/4K3 w - - 0 1");
    ASSERT_TRUE(play({"d2d4"}));
    EXPECT_TRUE(en_passant_possible());
    // The position after d2d4 is ply 1, and its placement returns at plies 5, 9 and 13. Because
    // ply 1 alone has the capture, ply 9 is only the second occurrence of the later position.
    ASSERT_TRUE(play(repeated(walk, 2)));
    EXPECT_EQ(rules_end(&result), END_NONE);
    ASSERT_TRUE(play(walk));
    EXPECT_EQ(rules_end(&result), END_REPETITION);
}

TEST(RefereeEnd, DeadMaterial) {
    // Dead means that no mate is possible at all, not that none can be forced: two knights against
    // a bare king, or a knight on each side, still count as alive.
    const struct {
        const char *fen;
        bool dead;
    } rows[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", true},
        {"4kb2/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", true},   // bishops on dark squares
        {"4kb2/8/8/8/8/8/8/2B1KB2 w - - 0 1", false}, // and one on a light square
        {"2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", false}, // opposite colours
        {"4kn2/8/8/8/8/8/8/4KN2 w - - 0 1", false},
        {"4kn2/8/8/8/8/8/8/2B1K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", false},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/4KR2 w - - 0 1", false},
    };
    for (const auto &r : rows) {
        set_up(r.fen);
        EXPECT_EQ(dead_material(), r.dead) << r.fen;
        int result;
        // No row is mate, stalemate, a repetition or near the fifty-move limit, so material alone
        // decides what rules_end reports.
        EXPECT_EQ(rules_end(&result), r.dead ? END_DEAD_MATERIAL : END_NONE) << r.fen;
    }
}

TEST(RefereeClaims, JudgedAgainstThePosition) {
    set_up("startpos");
    EXPECT_EQ(judge_claim(RESULT_DRAW, WHITE), CLAIM_FALSE);
    EXPECT_EQ(judge_claim(RESULT_WHITE_WINS, WHITE), CLAIM_FALSE);
    // A claim of one's own loss is accepted as resigning even though the position decides nothing.
    EXPECT_EQ(judge_claim(RESULT_BLACK_WINS, WHITE), CLAIM_RESIGNATION);
    ASSERT_TRUE(play({"f2f3", "e7e5", "g2g4", "d8h4"}));
    EXPECT_EQ(judge_claim(RESULT_BLACK_WINS, BLACK), CLAIM_TRUE);
    // After the mate the same claim by the loser is simply true, so the position is judged before
    // a resignation is considered.
    EXPECT_EQ(judge_claim(RESULT_BLACK_WINS, WHITE), CLAIM_TRUE);
    EXPECT_EQ(judge_claim(RESULT_DRAW, WHITE), CLAIM_FALSE);
    EXPECT_EQ(judge_claim(RESULT_WHITE_WINS, WHITE), CLAIM_FALSE);
    // Knight against knight can still be mated: no draw to claim.
    set_up("4kn2/8/8/8/8/8/8/4KN2 w - - 0 1");
    EXPECT_EQ(judge_claim(RESULT_DRAW, WHITE), CLAIM_FALSE);
    set_up("4kb2/8/8/8/8/8/8/4K3 w - - 0 1");
    // A draw claim does not depend on the turn: black claims here with white to move.
    EXPECT_EQ(judge_claim(RESULT_DRAW, BLACK), CLAIM_TRUE);
}

TEST(RefereeRules, TheCorePrintsNothing) {
    // Standard output goes to a file while a whole game runs through the core.
    fflush(stdout);
    // mkstemp writes the real name into this array, so it must be writable, and unlink uses it
    // later.
    char path[] = "/tmp/zornet_referee_stdout_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Keeps the real standard output reachable. Until it is restored no assertion is made, since a
    // failure report would land in the file and a fatal one would skip the restoring.
    int saved = dup(1);
    dup2(fd, 1);
    set_up_start("startpos");
    // The moves include castling and a capture; the two starts further down add the en-passant
    // set-up and partial castling rights.
    play({"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "e1g1", "f6e4"});
    for (int i = 0; i < legal_move_count(); i++)
        san_text(legal_move_slot(i));
    set_up_start("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
    set_up_start("r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1");
    play({"e1g1"});
    int result;
    rules_end(&result);
    // Text still buffered must reach the file before descriptor 1 is switched back, or it would
    // escape the count.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    // The offset of the end is the file's size in bytes, so 0 means nothing was printed.
    off_t size = lseek(fd, 0, SEEK_END);
    close(fd);
    unlink(path);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(log_file, nullptr);
}

} // namespace
