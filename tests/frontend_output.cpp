// Output formats: scores, thinking lines, the engine's move, status and results.
#include <gtest/gtest.h>

#include <string>

#include "common/log.h"
#include "frontend/commands.h"
#include "frontend/output.h"
#include "frontend/protocol.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/clock.h"
#include "search/search_state.h"
#include "search/think.h"
#include "tests/frontend_capture.h"
#include "tests/test_support.h"

namespace {

// Packs two squares into one move code, the from square in the bits from 8 up and the to square
// below them. Only the first two characters behind each pointer are read, so "g1f3" can be passed
// as m and m + 2.
int code_of(const char *from, const char *to) {
    return square_of(from[0], from[1]) << 8 | square_of(to[0], to[1]);
}

// Writes a root variation into the triangular table (column 0), ended by 0.
void set_root_pv(std::initializer_list<const char *> moves) {
    int n = 0;
    for (const char *m : moves) {
        // Row n of the triangle starts at n * (n + 1) / 2, so successive moves go to indices 0, 1,
        // 3, 6, 10. Three moves therefore put the ending 0 at index 6.
        pv_table[n * (n + 1) / 2] = (uint32_t)code_of(m, m + 2);
        n++;
    }
    pv_table[n * (n + 1) / 2] = 0;
}

// Sets up the thinking state: posting on, no clock running, the seconds as ponder credit.
struct ThinkingState {
    uint32_t flags = game_flags;
    long nodes = stat_srch;
    int root = root_ply;
    ThinkingState(long secs, long n) {
        game_flags |= GF_POST;
        running_clock = 0;
        // The credit is in milliseconds: 3 seconds become 3000, which the lines show as 0:00:03 at
        // the console and as 300 hundredths in the protocol.
        ponder_credit = secs * 1000;
        stat_srch = n;
        shown_score = 0;
    }
    ~ThinkingState() {
        game_flags = flags;
        stat_srch = nodes;
        root_ply = root;
        ponder_credit = 0;
        protocol_mode = false;
        shown_score = 0;
    }
};

// Looks the move up in the current position, so setup_position must come first. Slot 0 means no
// such move; EXPECT is used because gtest's ASSERT macros cannot return from a function that has a
// value.
int slot_of(const char *word) {
    int slot = parse_move(word);
    EXPECT_NE(slot, 0) << word;
    return slot;
}

} // namespace

// A pawn is 256: 0x180 is 384 / 256 = 1.50, and 3 gives 1.17 hundredths, cut to 0.01. Mates count
// plies down from 28734 and are halved, so 5 plies read as 2 moves and 3 plies as 1. -28672 is
// still an ordinary score.
TEST(FrontendOutput, ScoreTexts) {
    const struct {
        int score;
        const char *text;
    } cases[] = {{0, "0.00"},
                 {0x180, "+1.50"},
                 {-0x40, "-0.25"},
                 {28734 - 5, "mate in 2"},
                 {-(28734 - 3), "mate in 1"},
                 {1, "0.00"},
                 {3, "+0.01"},
                 {256, "+1.00"},
                 {-28672, "-112.00"}};
    for (const auto &c : cases)
        EXPECT_STREQ(score_text(c.score), c.text) << c.score;
}

TEST(FrontendOutput, ConsoleThinkingLineAndItsContinuation) {
    ASSERT_TRUE(setup_position("startpos"));
    ThinkingState state(3, 600);
    root_ply = 0;
    ply_first[0] = slot_of("Nf3");
    set_root_pv({"g1f3", "g8f6", "d2d4", "d7d5", "c2c4"});
    OutputCapture capture;
    begin_capture(capture);
    // The console prints the score as signed hexadecimal, 0x25 as +0025, and the rate as 600 nodes
    // / 3 seconds = 200/s.
    show_thinking(7, 3, 0x25);
    set_root_pv({"g1f3", "g8f6", "d2d4", "d7d5", "c2c4", "e7e6", "b1c3"});
    show_thinking(12, 3, -0x100);
    std::string text = end_capture(capture);
    // The first line holds five moves. The rest go below after 54 spaces and a separating space,
    // which puts them in column 55, right under the first move.
    EXPECT_EQ(text, " 7.03  Ng1-f3   +0025       600n     200/s   0:00:03   g1f3 g8f6 d2d4 d7d5 c2c4\n"
                    "12.03  Ng1-f3   -0100       600n     200/s   0:00:03   g1f3 g8f6 d2d4 d7d5 c2c4\n" +
                        std::string(54, ' ') + " e7e6 b1c3\n");
    EXPECT_EQ(shown_depth, 12);
}

TEST(FrontendOutput, ProtocolThinkingLineAndMateScores) {
    ASSERT_TRUE(setup_position("startpos"));
    ThinkingState state(3, 512);
    protocol_mode = true;
    root_ply = 0;
    ply_first[0] = slot_of("e4");
    set_root_pv({"e2e4", "e7e5", "g1f3"});
    OutputCapture capture;
    begin_capture(capture);
    // Protocol scores are in hundredths of a pawn: 64 * 100 / 256 = 25. Move number 4 is written
    // as "04:", while 0 in the calls below leaves the field empty and two spaces in a row.
    show_thinking(9, 4, 64);
    show_thinking(9, 0, 28700);
    show_thinking(9, 0, -28700); // a first mated score is not shown
    show_thinking(10, 0, -28700);
    std::string text = end_capture(capture);
    // The time in hundredths; a mate in 17 moves as 100017, being mated in 17 as -100017.
    EXPECT_EQ(text, "9 25 300 512 04: e2e4 e7e5 g1f3\n"
                    "9 100017 300 512  e2e4 e7e5 g1f3\n"
                    "10 -100017 300 512  e2e4 e7e5 g1f3\n");
    // The remembered score is in the protocol's form, not the raw -28700: 28734 - 28700 = 34
    // plies, or 17 moves.
    EXPECT_EQ(shown_score, -100017);
}

TEST(FrontendOutput, VariationsNameThePromotionPieceAndComeOnce) {
    // a7xb8=N, then the king: the entry keeps the promotion bits above the move code.
    ASSERT_TRUE(setup_position("1r2k3/P7/8/8/8/8/8/4K3 w"));
    ThinkingState state(1, 100);
    root_ply = 0;
    ply_first[0] = slot_of("axb8=N");
    pv_table[0] = (uint32_t)code_of("a7", "b8") | MF_PROMO_N << 8;
    pv_table[1] = (uint32_t)code_of("e8", "e7");
    pv_table[3] = 0;
    OutputCapture capture;
    begin_capture(capture);
    protocol_mode = true;
    show_thinking(3, 1, 100);
    show_thinking(3, 1, 100); // the same figures again: not written twice
    // Only the move number differs from the line before, and that is enough for it to be written.
    show_thinking(3, 2, 100);
    protocol_mode = false;
    // The same score of 100 reads 39 in the protocol (100 * 100 / 256, cut) and +0064 in the
    // console's hexadecimal.
    show_thinking(4, 1, 100);
    std::string text = end_capture(capture);
    EXPECT_EQ(text, "3 39 100 100 01: a7b8n e8e7\n3 39 100 100 02: a7b8n e8e7\n"
                    " 4.01   a7xb8N  +0064       100n     100/s   0:00:01   a7b8n e8e7\n");
}

TEST(FrontendOutput, NothingPrintedWithoutPostingOrWhilePonderingAtTheConsole) {
    ASSERT_TRUE(setup_position("startpos"));
    ThinkingState state(0, 10);
    root_ply = 0;
    ply_first[0] = 1;
    OutputCapture capture;
    begin_capture(capture);
    game_flags &= ~GF_POST;
    show_thinking(3, 1, 0);
    game_flags |= GF_POST;
    search_flags |= SF_PONDERING;
    show_thinking(3, 1, 0);
    // ThinkingState does not save search_flags, so the pondering bit has to be cleared here or it
    // would stay set for later tests.
    search_flags &= ~SF_PONDERING;
    EXPECT_EQ(end_capture(capture), "");
}

TEST(FrontendOutput, EngineMoveAnnouncements) {
    ASSERT_TRUE(setup_position("startpos"));
    uint32_t saved_flags = game_flags;
    int slot = slot_of("Nf3");
    move_stack[slot]->score = 64;
    shown_depth = 7;
    set_root_pv({"g1f3", "g8f6", "d2d4"});
    OutputCapture capture;
    begin_capture(capture);
    game_flags &= ~(GF_ANALYSIS | GF_BEEP);
    // With analysis and beep off, only the move is written. With both on, depth, variation and
    // score follow it.
    show_engine_move(slot, 1);
    game_flags |= GF_ANALYSIS | GF_BEEP;
    show_engine_move(slot, 1);
    // The second argument 0 leaves out the bell although GF_BEEP is still set. The variation still
    // starts with g1f3, since it comes from pv_table and not from the move passed.
    show_engine_move(slot_of("e4"), 0);
    std::string text = end_capture(capture);
    EXPECT_EQ(text, "Ng1-f3 \n\aNg1-f3   07  g1f3 g8f6 d2d4   +0.25\ne2-e4   07  g1f3 g8f6 d2d4   0.00\n");
    game_flags = saved_flags;
    // The protocol form names the promotion piece.
    ASSERT_TRUE(setup_position("4k3/P7/8/8/8/8/8/4K3 w"));
    protocol_mode = true;
    begin_capture(capture);
    // Announcing does not play the move, so all three words are looked up in the same position.
    // The promotion is written "=Q" here, unlike the bare lower-case letter of the thinking lines.
    show_engine_move(slot_of("a8=Q"), 1);
    show_engine_move(slot_of("a8=N"), 1);
    show_engine_move(slot_of("Kd2"), 1);
    EXPECT_EQ(end_capture(capture), "move a7a8=Q\nmove a7a8=N\nmove e1d2\n");
    EXPECT_EQ(last_engine_colour, WHITE);
    protocol_mode = false;
}

TEST(FrontendOutput, StatusLinesOnATerminalOnly) {
    OutputCapture capture;
    bool saved_terminal = output_is_terminal;
    help_hint_pending = true;
    output_is_terminal = false;
    begin_capture(capture);
    // The silent call must not use up the help hint: it is still expected before the first line
    // written to the terminal below.
    show_status(1);
    EXPECT_EQ(end_capture(capture), "");
    output_is_terminal = true;
    begin_capture(capture);
    show_status(1);
    // STATUS_REPEAT writes the last status again, here YOUR MOVE., but without the hint, which
    // comes once.
    show_status(STATUS_REPEAT);
    show_status(3);
    resign_flag = 1;
    show_status(0);
    resign_flag = 0;
    show_status(7);
    show_status(8);
    show_status(4);
    EXPECT_EQ(end_capture(capture),
              "? -> help\nYOUR MOVE.\nYOUR MOVE.\nCHECK.\nI RESIGN.\nSTALEMATE.\nDRAW.\nCHECKMATE.\n");
    output_is_terminal = saved_terminal;
    last_status = 0;
}

TEST(FrontendOutput, ProtocolResultsAreSentOnce) {
    OutputCapture capture;
    int saved_side = engine_side;
    protocol_mode = true;
    // Repeats are held back by comparing with the last status, so a value left by another test
    // could swallow the first result.
    last_status = 0;
    begin_capture(capture);
    engine_side = WHITE;
    show_status(4);
    show_status(4);
    // Status 1 writes nothing in the protocol but ends the repetition, so the next checkmate is
    // sent again, now as 0-1 because the engine is black.
    show_status(1);
    engine_side = BLACK;
    show_status(4);
    show_status(7);
    show_status(8);
    show_status(8);
    resign_flag = 1;
    show_status(0);
    engine_side = WHITE;
    // Status 0 comes twice running, yet the second resignation is still sent, now for the other
    // side.
    show_status(0);
    resign_flag = 0;
    std::string text = end_capture(capture);
    EXPECT_EQ(text, "1-0 {checkmate}\n0-1 {checkmate}\n1/2-1/2 {stalemate}\n1/2-1/2 {draw}\n"
                    "1-0 {black resigns}\n0-1 {white resigns}\n");
    protocol_mode = false;
    engine_side = saved_side;
    last_status = 0;
}

TEST(FrontendOutput, FatalErrorReportsOnStandardErrorWithStatusOne) {
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program, and
    // matches the pattern against standard error. A null place drops the " in ..." part, and
    // end_program must write nothing there.
    EXPECT_EXIT(fatal_error("INIT", "not enough memory"), testing::ExitedWithCode(1),
                "^\\*\\*\\* ERROR in INIT: not enough memory \\*\\*\\*$");
    EXPECT_EXIT(fatal_error(nullptr, "bad"), testing::ExitedWithCode(1), "^\\*\\*\\* ERROR: bad \\*\\*\\*$");
    EXPECT_EXIT(end_program(), testing::ExitedWithCode(0), "^$");
}
