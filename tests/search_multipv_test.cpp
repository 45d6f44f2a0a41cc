// Several best lines in the search: exact scores, the lines' order and count, mates,
// a search cut short, a resumed ponder search and a book root list.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "common/log.h"
#include "search/best_lines.h"
#include "search/iterate.h"
#include "search/ordering.h"
#include "search/think.h"
#include "tests/search_helpers.h"

namespace {

// Asks for a number of lines while it lives, then puts one line and the limits back.
struct LinesAsked {
    explicit LinesAsked(int count) { set_multi_pv(count); }
    ~LinesAsked() {
        set_multi_pv(1);
        start_lines(1);
        search_limits.nodes = 0;
        root_choice_count = 0;
        engine_side = 0;
    }
};

// Returns the coordinate text of a line's root move.
std::string line_move(const BestLine &line) { return move_name(line.move); }

// Searches one root move of the game position alone, depth plies deep, from an empty table
// and fresh ordering tables, with the widest window and on the variation as a line is searched;
// returns its score for the side to move.
int score_alone(const std::string &move, int depth) {
    use_empty_table();
    clear_ordering();
    prepare_stage();
    memset(pv_table, 0, sizeof pv_table);
    int slot = game_slot(move.c_str());
    EXPECT_NE(slot, 0) << move;
    search_flags |= SF_SEARCHING;
    ply_up();
    root_ply = ply;
    ply_count[ply] = 0;
    ply_key[ply] = hash_key;
    max_ply = MAX_SEARCH_PLY;
    int score = -INFINITE_SCORE;
    if (make_move(slot))
        score = -move_stack[search(depth - 1, -INFINITE_SCORE, INFINITE_SCORE, root_ply)]->score;
    unmake_move();
    ply_down();
    root_ply = ply;
    search_flags &= ~SF_SEARCHING;
    return score;
}

// Returns the number of legal moves of the game position.
int legal_moves() {
    int n = 0;
    for (int slot = ply_first[0]; slot < ply_first[0] + ply_count[0]; slot++)
        if (!(move_stack[slot]->flags & MF_NONE)) n++;
    return n;
}

// Checks the lines of the last search: their count, distinct root moves, scores best first,
// and each variation starting with its root move.
void expect_sound_lines(int wanted) {
    int legal = legal_moves();
    EXPECT_EQ(line_count, wanted < legal ? wanted : legal);
    std::set<std::string> moves;
    for (int i = 0; i < line_count; i++) {
        SCOPED_TRACE(i);
        const BestLine &line = best_lines[i];
        EXPECT_TRUE(moves.insert(line_move(line)).second) << line_move(line);
        if (i > 0) {
            EXPECT_LE(line.score, best_lines[i - 1].score);
        }
        ASSERT_GT(line.length, 0);
        EXPECT_EQ(line.moves[0], pv_entry_of(&line.move));
    }
}

} // namespace

TEST(SearchMultiPv, TheCountIsClampedIntoItsRange) {
    const struct {
        long asked;
        int kept;
    } rows[] = {
        {0, 1}, {-5, 1}, {1, 1}, {3, 3}, {MAX_MULTI_PV, MAX_MULTI_PV}, {MAX_MULTI_PV + 1, MAX_MULTI_PV}};
    for (const auto &row : rows) {
        set_multi_pv(row.asked);
        EXPECT_EQ(multi_pv, row.kept) << row.asked;
    }
    set_multi_pv(1);
}

TEST(SearchMultiPv, EachLineScoresAsItsMoveSearchedAloneWithAFullWindow) {
    // Three lines leave most moves to the null window at the third line's score and
    // search the ones that beat it again; all lines search every move with the full window.
    // Reductions steered by the cut-off history are what makes a score depend on what was
    // searched before; in these small positions at these depths they agree.
    const struct {
        const char *fen;
        int depth, lines;
    } rows[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1", 3, 3},
        {"6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1", 4, 3},
        {"r3k3/8/8/3q4/4P3/8/8/4K2R w K - 0 1", 4, 3},
        {"4k3/3p4/8/4N3/8/8/3B4/4K3 w - - 0 1", 4, 3},
        {"4k3/8/8/8/8/8/4P3/4K2R w K - 0 1", 3, MAX_MULTI_PV},
        {"8/8/8/4k3/8/3K4/4P3/8 w - - 0 1", 4, MAX_MULTI_PV},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.fen) + " depth " + std::to_string(row.depth));
        LinesAsked asked(row.lines);
        ASSERT_TRUE(search_position(row.fen, row.depth));
        MoveRecord best = run_root_search();
        expect_sound_lines(row.lines);
        EXPECT_EQ(lines_depth, row.depth);
        EXPECT_EQ(move_name(best), line_move(best_lines[0])); // the first line is played
        EXPECT_EQ(best.score, best_lines[0].score);
        BestLine lines[MAX_MULTI_PV];
        int count = line_count;
        memcpy(lines, best_lines, sizeof lines);
        for (int i = 0; i < count; i++) {
            ASSERT_TRUE(search_position(row.fen, row.depth));
            EXPECT_EQ(lines[i].score, score_alone(line_move(lines[i]), row.depth)) << line_move(lines[i]);
        }
    }
}

TEST(SearchMultiPv, FewerRootMovesThanLinesGiveALineEach) {
    const struct {
        const char *fen;
        const char *choices[2]; // the searchmoves, none: every move
        int lines;
    } rows[] = {
        {"7k/8/8/8/8/8/8/K6r w - - 0 1", {nullptr, nullptr}, 2}, // in check: Ka2 and Kb2
        {"startpos", {"e2e4", "g1f3"}, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.fen);
        LinesAsked asked(5);
        ASSERT_TRUE(search_position(row.fen, 4));
        for (const char *choice : row.choices)
            if (choice) root_choices[root_choice_count++] = root_choice_of(move_stack[game_slot(choice)]);
        run_root_search();
        EXPECT_EQ(line_count, row.lines);
        EXPECT_EQ(lines_depth, 4);
        for (int i = 0; i < line_count; i++) {
            bool allowed = row.choices[0] == nullptr;
            for (const char *choice : row.choices)
                if (choice && line_move(best_lines[i]) == choice) allowed = true;
            EXPECT_TRUE(allowed) << line_move(best_lines[i]);
        }
    }
}

TEST(SearchMultiPv, MatesEndTheSearchOnlyWhenEveryLineIsAMate) {
    // Two rooks: Ra8 and Rb8 mate at once, Rb7 in two.  One rook: only Ra8 mates, so the
    // search deepens for the second line.
    const char *two_rooks = "6k1/8/6K1/8/8/8/8/RR6 w - - 0 1";
    const char *one_rook = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
    const struct {
        const char *fen;
        int lines, depth_reached;
        int mate_plies[3]; // each line's mate distance in plies, 0: no mate
    } rows[] = {
        {two_rooks, 2, 1, {1, 1, 0}},
        {two_rooks, 3, 2, {1, 1, 3}},
        {one_rook, 2, 4, {1, 0, 0}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.fen) + " lines " + std::to_string(row.lines));
        LinesAsked asked(row.lines);
        ASSERT_TRUE(search_position(row.fen, 4));
        MoveRecord best = run_root_search();
        expect_sound_lines(row.lines);
        EXPECT_EQ(lines_depth, row.depth_reached);
        for (int i = 0; i < line_count; i++) {
            int score = best_lines[i].score;
            if (row.mate_plies[i])
                EXPECT_EQ(score, MATE_SCORE - 1 - row.mate_plies[i]) << i;
            else
                EXPECT_LT(score, MATE_THRESHOLD) << i;
        }
        EXPECT_EQ(best.score, MATE_SCORE - 2);
    }
}

TEST(SearchMultiPv, ASearchCutShortPlaysTheFirstLineOfTheLastCompleteIteration) {
    // Cut short by the node limit; after 2000 moves the cut iteration had already put another
    // move first, which the search does not play.
    const char *middlegame = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    for (long nodes : {2000L, 9000L, 30000L, 90000L}) {
        SCOPED_TRACE(nodes);
        LinesAsked asked(3);
        ASSERT_TRUE(search_position(middlegame, 30));
        search_limits.nodes = nodes;
        MoveRecord best = run_root_search();
        ASSERT_GT(line_count, 0);
        EXPECT_EQ(lines_depth, iteration_depth - 1); // the last iteration was cut short
        expect_sound_lines(3);
        const BestLine &first = best_lines[0];
        EXPECT_EQ(move_name(best), line_move(first));
        EXPECT_EQ(best.score, first.score);
        EXPECT_EQ(pv_table[0], first.moves[0]);
        if (first.length > 1) {
            EXPECT_EQ(pv_table[1], first.moves[1]);
        }
        EXPECT_EQ(move_name(ponder_move), move_name(first.reply));
    }
}

TEST(SearchMultiPv, AResumedPonderSearchGoesOnWithItsLines) {
    // The ponder search on ...Nf6 keeps three lines; the hit resumes it with them.
    LinesAsked asked(3);
    ASSERT_TRUE(search_position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 1", 3));
    engine_side = WHITE;
    game_flags |= GF_PONDER;
    memset(&ponder_move, 0, sizeof ponder_move);
    ponder_move.from = (uint8_t)named_square("g8");
    ponder_move.to = (uint8_t)named_square("f6");
    LogCapture log;
    ponder();
    EXPECT_EQ(line_count, 3);
    ponder_hit(predicted_move);
    play_game_move("g8f6");
    search_limits.depth = 5;
    int code = think();
    EXPECT_EQ(log.count("Clearing history."), 1); // resumed, not started afresh
    expect_sound_lines(3);
    EXPECT_EQ(lines_depth, 5);
    ASSERT_GT(code, 0);
    EXPECT_EQ(move_name(*move_stack[code]), line_move(best_lines[0]));
}

TEST(SearchMultiPv, TheTimeRulesReadTheFirstLine) {
    // The queen hangs: exd5 stays first at every depth while the other lines change places, so
    // the rules between iterations stop where they stop with one line.
    const struct {
        long used_ms, limit_ms;
        int easy_before;
    } rows[] = {
        {30000, 100000, 0},  // a quarter used, the first choice never changed: the easy move
        {30000, 100000, 5},  // the same, from the learned easy depth on
        {80000, 100000, 20}, // three quarters used
        {20000, 100000, 5},  // none of the rules: on to the cap
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.used_ms);
        int depth_reached[2], easy_after[2];
        for (int lines : {1, 3}) {
            LinesAsked asked(lines);
            ASSERT_TRUE(search_position("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", 8));
            easy_depth = row.easy_before;
            open_root_iteration();
            start_lines(lines);
            time_limit = row.limit_ms;
            ponder_credit = row.used_ms;
            iterate();
            EXPECT_EQ(move_name(*move_stack[ply_first[ply]]), std::string("e4d5"));
            close_root_iteration();
            depth_reached[lines > 1] = iteration_depth;
            easy_after[lines > 1] = easy_depth;
        }
        EXPECT_EQ(depth_reached[1], depth_reached[0]);
        EXPECT_EQ(easy_after[1], easy_after[0]);
    }
}

TEST(SearchMultiPv, ABookRootListKeepsOneLine) {
    LinesAsked asked(3);
    ASSERT_TRUE(search_position("startpos", 3, GF_BOOK));
    engine_side = WHITE;
    run_root_search();
    EXPECT_EQ(lines_wanted, 1);
    EXPECT_EQ(line_count, 0);
}
