// The thinking lines of a search with several best lines, in each mode's form.
#include <gtest/gtest.h>

#include <string>

#include "common/codes.h"
#include "common/ports.h"
#include "frontend/output.h"
#include "frontend/uci.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/make_move.h"
#include "search/best_lines.h"
#include "search/clock.h"
#include "search/hash_table.h"
#include "search/search_state.h"
#include "search/statistics.h"
#include "tests/frontend_capture.h"
#include "tests/move_text.h"
#include "tests/test_support.h"

namespace {

// Fills a line: the root move (in the game's notation), its score and its variation.
void set_line(int place, const char *root, int score, std::initializer_list<const char *> moves) {
    BestLine &line = best_lines[place];
    int slot = parse_move(root);
    ASSERT_NE(slot, 0) << root;
    line.move = *move_stack[slot];
    line.score = score;
    line.length = 0;
    for (const char *m : moves)
        line.moves[line.length++] = (uint32_t)named_code(m) | named_promotion(m) << 8;
}

// Three lines of a promotion position at depth 4, 100 moves made in one second, posting on.
struct LinesState {
    uint32_t flags = game_flags;
    long nodes = stat_srch;
    LinesState() {
        setup_position("1r2k3/P7/8/8/8/8/8/4K3 w");
        set_line(0, "axb8=N", MATE_SCORE - 4, {"a7b8n", "e8e7", "e1d2", "e7d6", "d2d3", "d6c5", "b8d7"});
        set_line(1, "a8=Q", PAWN_VALUE, {"a7a8q", "b8a8"});
        set_line(2, "Kd2", -0x40, {"e1d2"});
        line_count = 3;
        lines_depth = 4;
        game_flags |= GF_POST;
        running_clock = 0;
        ponder_credit = 1000;
        stat_srch = 100;
        stat_max_ply = 7; // the deepest ply reached, seven beyond the root
        root_ply = 0;
        hash_mark_empty(); // no entry in use
    }
    ~LinesState() {
        game_flags = flags;
        stat_srch = nodes;
        ponder_credit = 0;
        protocol_mode = uci_mode = false;
        line_count = 0;
        shown_score = 0;
    }
};

// Prints the lines in a mode and returns what was written.
std::string lines_in(bool protocol, bool uci) {
    protocol_mode = protocol;
    uci_mode = uci;
    OutputCapture capture;
    begin_capture(capture);
    show_lines();
    return end_capture(capture);
}

} // namespace

TEST(FrontendLinesOutput, EachModeWritesOneThinkingLinePerLineBestFirst) {
    LinesState state;
    const struct {
        bool protocol, uci;
        std::string text;
    } rows[] = {
        {true, true,
         "info multipv 1 depth 4 seldepth 7 score mate 2 nodes 100 nps 100 hashfull 0 time 1000 pv a7b8n "
         "e8e7 "
         "e1d2 e7d6 d2d3 d6c5 b8d7\n"
         "info multipv 2 depth 4 seldepth 7 score cp 100 nodes 100 nps 100 hashfull 0 time 1000 pv a7a8q "
         "b8a8\n"
         "info multipv 3 depth 4 seldepth 7 score cp -25 nodes 100 nps 100 hashfull 0 time 1000 pv e1d2\n"},
        {true, false,
         "4 100002 100 100 01: a7b8n e8e7 e1d2 e7d6 d2d3 d6c5 b8d7\n"
         "4 100 100 100 02: a7a8q b8a8\n"
         "4 -25 100 100 03: e1d2\n"},
        {false, false,
         " 4.01   a7xb8N  +703A       100n     100/s   0:00:01   a7b8n e8e7 e1d2 e7d6 d2d3\n" +
             std::string(PV_CONTINUATION, ' ') + " d6c5 b8d7\n" +
             " 4.02   a7-a8Q  +0100       100n     100/s   0:00:01   a7a8q b8a8\n"
             " 4.03  Ke1-d2   -0040       100n     100/s   0:00:01   e1d2\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(lines_in(row.protocol, row.uci), row.text);
        EXPECT_EQ(shown_depth, 4);
    }
}

TEST(FrontendLinesOutput, NothingWithoutPostingOrWhilePonderingAtTheConsole) {
    LinesState state;
    game_flags &= ~GF_POST;
    EXPECT_EQ(lines_in(false, false), "");
    EXPECT_EQ(lines_in(true, false), "");
    EXPECT_NE(lines_in(true, true), ""); // a UCI GUI always gets its lines
    game_flags |= GF_POST;
    search_flags |= SF_PONDERING;
    EXPECT_EQ(lines_in(false, false), "");
    EXPECT_NE(lines_in(true, false), "");
    search_flags &= ~SF_PONDERING;
}
