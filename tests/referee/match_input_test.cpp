// The match tool's inputs: the forms of a time control, and the openings as FENs and move lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/referee/referee_protocol.h"
#include "tests/referee/referee_rules.h"
#include "tests/test_files.h"
#include "tools/match_openings.h"
#include "tools/match_plan.h"

namespace {

TEST(MatchInput, TimeControlForms) {
    // Results are moves, base seconds and increment, with 0 moves for a control over the whole
    // game. Minutes become seconds: "1:30+1" gives 1 * 60 + 30 = 90, and "40/2:00" gives 120.
    // "1:75" is refused for its seconds above 59, "0+0" because it leaves no time at all.
    const struct {
        const char *given;
        const char *control; // the referee's "M T I", or nullptr when refused
    } rows[] = {
        {"40/20", "40 20 0"}, {"10+0.1", "0 10 0.1"},  {"40/20+0.5", "40 20 0.5"}, {"60", "0 60 0"},
        {"1:30+1", "0 90 1"}, {"40/2:00", "40 120 0"}, {"40 10 0", "40 10 0"},     {"0+1", "0 0 1"},
        {"abc", nullptr},     {"40/", nullptr},        {"/20", nullptr},           {"10+", nullptr},
        {"0+0", nullptr},     {"-5", nullptr},         {"40/20+x", nullptr},       {"1:75", nullptr},
        {"0/20", nullptr},    {"10+0.1+1", nullptr},
    };
    for (const auto &r : rows) {
        char control[CONTROL_TEXT_SIZE] = "";
        bool ok = read_control_text(r.given, control, sizeof control);
        EXPECT_EQ(ok, r.control != nullptr) << r.given << " gave " << control;
        // The text is compared only when both sides agree that the control is valid; a
        // disagreement has already been reported above.
        if (ok && r.control) {
            EXPECT_STREQ(control, r.control) << r.given;
        }
    }
}

TEST(MatchInput, OpeningsAsFensAndMoveLists) {
    start_rules();
    // The counters follow from the moves: after 2. Nf3 the half-move clock is 1, and the move
    // number stays 2 until black replies. Missing FEN fields are filled in as "- - 0 1". Among the
    // refused rows, Ke3 is two squares from e1, Qh4# leaves no move to play, and "8/8/8/8 w" has
    // four ranks.
    const struct {
        const char *text;
        const char *fen; // nullptr: refused
    } rows[] = {
        {"startpos", "startpos"},
        {"1. e4 c5 2. Nf3", "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        {"e2e4 c7c5 g1f3", "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        {"1.d4 d5 2.c4 e6 *", "rnbqkbnr/ppp2ppp/4p3/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 0 3"},
        // An en-passant square stays only where the capture is there to play.
        {"1. e4 e6 2. e5 d5", "rnbqkbnr/ppp2ppp/4p3/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
        {"1. e4 e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"},
        {"4k3/8/8/8/8/8/8/R3K3 b", "4k3/8/8/8/8/8/8/R3K3 b - - 0 1"},
        {"1. e4 e5 2. Ke3", nullptr},
        {"1. f3 e5 2. g4 Qh4#", nullptr},
        {"8/8/8/8 w", nullptr},
        {"", nullptr},
    };
    for (const auto &r : rows) {
        char fen[FEN_TEXT_SIZE] = "";
        // A null return means the opening was read; otherwise it is the reason for refusing it.
        const char *why = read_opening(r.text, fen, sizeof fen);
        if (r.fen) {
            EXPECT_EQ(why, nullptr) << r.text << ": " << why;
            EXPECT_STREQ(fen, r.fen) << r.text;
        } else {
            EXPECT_NE(why, nullptr) << r.text << " gave " << fen;
        }
    }
}

TEST(MatchInput, OpeningsFileWithCommentsAndItsFaults) {
    std::string dir = make_run_directory();
    // Returns the path so that a call can stand inside read_openings. The temporary string lives
    // until that whole expression ends, which keeps c_str() valid.
    auto write = [&](const char *name, const char *text) {
        std::string path = dir + "/" + name;
        FILE *f = fopen(path.c_str(), "w");
        fputs(text, f);
        fclose(f);
        return path;
    };
    // The comment line and the blank line count for nothing, leading spaces are skipped, and the
    // text after ';' is dropped, which leaves two openings.
    ASSERT_TRUE(read_openings(
        write("good.txt",
              "# two openings\n\n  1. d4 d5 ; Queen's pawn\n4k3/8/8/8/8/8/8/R3K3 w - - 0 1 ; cp 0\n")
            .c_str()));
    // Fatal on failure, because the next two checks index the openings.
    ASSERT_EQ(opening_count, 2);
    EXPECT_STREQ(opening_fens[0], "rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 2");
    EXPECT_STREQ(opening_fens[1], "4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    // One bad line refuses the whole file, although the line before it is valid.
    EXPECT_FALSE(read_openings(write("bad.txt", "1. d4 d5\n1. e4 e5 2. Ke3\n").c_str()));
    EXPECT_FALSE(read_openings(write("empty.txt", "# nothing\n").c_str()));
    EXPECT_FALSE(read_openings((dir + "/missing.txt").c_str()));
}

TEST(MatchInput, TheCommittedOpeningsAreBalancedPlayableStarts) {
    ASSERT_TRUE(read_openings(ZORNET_REFEREE_DATA "/match_openings.fen"));
    EXPECT_EQ(opening_count, 300);
    for (int i = 0; i < opening_count; i++) {
        // Sets the position up in the referee's rules, where the two checks below look at it, so a
        // failure here must end the test.
        ASSERT_EQ(set_up_start(opening_fens[i]), nullptr) << opening_fens[i];
        // fairymax has no setboard: the edit commands must carry every one.
        EXPECT_TRUE(edit_can_carry()) << opening_fens[i];
        EXPECT_FALSE(side_in_check()) << opening_fens[i];
        // Compares each opening with all those before it: 300 * 299 / 2 = 44850 pairs.
        for (int k = 0; k < i; k++)
            ASSERT_STRNE(opening_fens[k], opening_fens[i]);
    }
}

} // namespace
