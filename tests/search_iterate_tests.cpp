// Iterative deepening: the stop rules, think, pondering and the statistics report.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "common/log.h"
#include "eval/stage.h"
#include "frontend/output.h"
#include "search/budget.h"
#include "search/clock.h"
#include "search/ordering.h"
#include "search/think.h"
#include "tests/search_helpers.h"

// Runs the iterations as run_search does, with a chosen budget and seconds already used.
struct IterateResult {
    MoveRecord best;
    bool completed; // the last iteration searched every root move
};

static IterateResult iterate_with(unsigned limit, unsigned used) {
    IterateResult r{};
    open_root_iteration();
    time_limit = limit * 1000L; // the helper takes seconds; the search counts milliseconds
    ponder_credit = used * 1000L;
    iterate();
    r.completed = root_cursor > list_base + ply_count[ply];
    r.best = *move_stack[ply_first[ply]];
    close_root_iteration();
    return r;
}

static const char *HANGING_QUEEN = "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1";

TEST(SearchIterate, OneLegalMoveStopsAfterTheThirdIterationButNotWhenPondering) {
    ASSERT_TRUE(search_position("7k/8/8/8/8/8/8/6RK b - - 0 1", 8));
    IterateResult r = iterate_with(0, 0);
    EXPECT_EQ(stop_iterating, 1);
    EXPECT_EQ(iteration_depth, 4);
    EXPECT_STREQ(move_name(r.best), "h8h7");
    search_flags |= SF_PONDERING; // a ponder search runs while pondering is on
    game_flags |= GF_PONDER;
    r = iterate_with(0, 0);
    search_flags &= ~SF_PONDERING;
    EXPECT_EQ(iteration_depth, 9); // on to the depth cap
}

TEST(SearchIterate, TheQuarterRuleStopsAnEasyMoveFromTheLearnedDepthOn) {
    struct Row {
        unsigned used;
        int easy_before, depth_reached, easy_after;
    };
    const Row rows[] = {
        {30, 0, 1, 3}, // more than a quarter used, the first choice never changed
        {30, 5, 5, 5}, // the same, but only from the learned easy depth on
        {20, 5, 9, 5}, // less than a quarter: on to the cap
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.used);
        ASSERT_TRUE(search_position(HANGING_QUEEN, 8));
        easy_depth = row.easy_before;
        IterateResult r = iterate_with(100, row.used);
        EXPECT_STREQ(move_name(r.best), "e4d5");
        EXPECT_EQ(iteration_depth, row.depth_reached);
        EXPECT_EQ(easy_depth, row.easy_after);
    }
}

TEST(SearchIterate, ThreeQuartersOfTheBudgetWithoutAChangeStartNoNewIteration) {
    ASSERT_TRUE(search_position(HANGING_QUEEN, 8));
    easy_depth = 20; // keep the quarter rule out
    iterate_with(100, 80);
    EXPECT_EQ(iteration_depth, 1);
    EXPECT_EQ(stop_iterating, 1);
    ASSERT_TRUE(search_position(HANGING_QUEEN, 8));
    easy_depth = 20;
    iterate_with(100, 70);
    EXPECT_EQ(iteration_depth, 9);
}

TEST(SearchIterate, ABudgetUsedUpEndsTheIterationUnlessTheScoreFellBehind) {
    // Balanced: the first root move is searched, then the budget ends the iteration.
    ASSERT_TRUE(search_position("startpos", 8));
    IterateResult r = iterate_with(100, 150);
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(stop_iterating, 1);
    EXPECT_EQ(iteration_depth, 1);
    // A queen below the previous score: each half pawn allows one more budget.
    ASSERT_TRUE(search_position("4k3/8/8/3q4/8/8/8/4K3 w - - 0 1", 8));
    r = iterate_with(100, 150);
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(stop_iterating, 1);
    EXPECT_EQ(iteration_depth, 1);
}

TEST(SearchPonder, APonderSearchGoesOnPastItsBudgetAndMarksItsResultFinal) {
    struct Row {
        bool pondering;
        bool completed; // every root move of the last iteration searched
        int depth_reached;
        bool timeout;
    };
    const Row rows[] = {
        {false, false, 1, false}, // thinking: the used-up budget ends the first iteration and the search
        {true, true, 7, true},    // pondering: on to the cap, the result then counts as final
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.pondering);
        ASSERT_TRUE(search_position(HANGING_QUEEN, 6));
        if (row.pondering) search_flags |= SF_PONDERING, game_flags |= GF_PONDER;
        IterateResult r = iterate_with(10, 30);
        bool timeout = (search_flags & SF_PONDER_TIMEOUT) != 0;
        search_flags &= ~(SF_PONDERING | SF_PONDER_TIMEOUT);
        EXPECT_EQ(r.completed, row.completed);
        EXPECT_EQ(stop_iterating, 1);
        EXPECT_EQ(iteration_depth, row.depth_reached);
        EXPECT_EQ(timeout, row.timeout);
        EXPECT_STREQ(move_name(r.best), "e4d5");
    }
}

TEST(SearchPonder, AFailHighOfTheFirstRootMoveAfterTheBudgetEndsAPonderSearch) {
    // Black's win shows only at depth 4, where the first root move fails high.
    struct Row {
        time_t started_ago; // seconds on the running clock
        int depth_reached;
        bool aborted;
    };
    const Row rows[] = {
        {100, 4, true}, // past the budget of 50: the fail high ends the search
        {0, 7, false},  // within it: on to the cap
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.started_ago);
        ASSERT_TRUE(search_position("8/8/8/8/8/2k5/2p5/2K5 b - - 0 1", 6));
        search_flags |= SF_PONDERING;
        game_flags |= GF_PONDER;
        running_clock = 1;
        side_clock_ms[1] = 10000000;
        clock_start_ms = monotonic_ms() - row.started_ago * 1000L;
        iterate_with(50, 0);
        running_clock = 0;
        bool aborted = (search_flags & SF_ABORT) != 0;
        search_flags &= ~(SF_PONDERING | SF_PONDER_TIMEOUT | SF_ABORT);
        EXPECT_EQ(iteration_depth, row.depth_reached);
        EXPECT_EQ(aborted, row.aborted);
    }
}

TEST(SearchThink, ThinkReturnsTheGameSlotOfTheChosenMoveWithItsScore) {
    ASSERT_TRUE(search_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 6));
    engine_side = WHITE;
    int code = think();
    ASSERT_GT(code, 0);
    ASSERT_LE(code, ply_count[0]);
    EXPECT_EQ(move_code_at(code), (91 << 8) | 21); // a1-a8
    EXPECT_EQ(move_stack[code]->score, MATE_SCORE - 2);
    EXPECT_EQ(ply, 0);
    EXPECT_EQ(root_ply, 0);
    EXPECT_EQ(list_base, 0);
    engine_side = 0;
}

TEST(SearchThink, TheEngineResignsWhenItsMoveScoresBelowTheThreshold) {
    struct Row {
        const char *fen;
        int threshold, ending, resigns;
    };
    const Row rows[] = {
        {"7k/5K2/8/8/8/8/8/R7 b - - 0 1", -INFINITE_SCORE, 0, 0}, // never by default
        {"7k/5K2/8/8/8/8/8/R7 b - - 0 1", -MATE_THRESHOLD, 0, 1}, // mated
        {"4k3/8/8/3q4/8/8/8/R3K3 w - - 0 1", -256, 0, 1},         // lost material
        {"4k3/8/8/3q4/8/8/8/R3K3 w - - 0 1", -256, END_KQKR, 0},  // but a drawish ending
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.fen);
        ASSERT_TRUE(search_position(row.fen, 4));
        engine_side = side_to_move->colour;
        resign_threshold = row.threshold;
        resign_flag = 0;
        ending_code = row.ending;
        think();
        EXPECT_EQ(resign_flag, row.resigns);
    }
    resign_threshold = -INFINITE_SCORE;
    resign_flag = 0;
    ending_code = 0;
    engine_side = 0;
}

// Sets the expected reply for the next ponder search.
static void expect_reply(const char *move) {
    memset(&ponder_move, 0, sizeof ponder_move);
    ponder_move.from = (uint8_t)named_square(move);
    ponder_move.to = (uint8_t)named_square(move + 2);
}

TEST(SearchPonder, AFinishedPonderSearchIsPlayedAtOnceOnAHit) {
    // The engine plays white; black's only move Kh7 allows Rh1 mate.
    ASSERT_TRUE(search_position("7k/5K2/8/8/8/8/8/R7 b - - 0 1", 6));
    engine_side = WHITE;
    game_flags |= GF_PONDER;
    expect_reply("h8h7");
    uint32_t key = hash_key;
    EXPECT_EQ(ponder(), 0);
    EXPECT_EQ(hash_key, key);
    EXPECT_TRUE(search_flags & SF_PONDER_TIMEOUT);
    EXPECT_FALSE(search_flags & SF_PONDERING);
    EXPECT_STREQ(move_name(ponder_result), "a1h1");
    ponder_hit(predicted_move);
    EXPECT_TRUE(search_flags & SF_PONDER_HIT);
    play_game_move("h8h7");
    long nodes = stat_srch;
    LogCapture log;
    int code = think();
    EXPECT_EQ(stat_srch, nodes); // no new search
    EXPECT_EQ(log.count("Clearing history."), 0);
    ASSERT_GT(code, 0);
    EXPECT_EQ(move_code_at(code), (91 << 8) | 98); // a1-h1
    EXPECT_EQ(move_stack[code]->score, MATE_SCORE - 2);
    EXPECT_FALSE(search_flags & (SF_PONDER_HIT | SF_PONDER_TIMEOUT));
    engine_side = 0;
}

// Sets up an open game with black to move, the engine playing white and
// expecting ...Nf6 as the reply to ponder on.
static bool expect_the_knight_reply() {
    if (!search_position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 1", 2)) return false;
    engine_side = WHITE;
    game_flags |= GF_PONDER;
    expect_reply("g8f6");
    return true;
}

TEST(SearchPonder, AnInterruptedPonderSearchIsResumedOnAHit) {
    ASSERT_TRUE(expect_the_knight_reply());
    LogCapture log;
    ponder();
    EXPECT_FALSE(search_flags & SF_PONDER_TIMEOUT); // stopped by the cap, not by a rule
    EXPECT_EQ(log.count("Clearing history."), 1);
    ponder_hit(predicted_move);
    play_game_move("g8f6");
    search_limits.depth = 4;
    int code = think();
    EXPECT_EQ(log.count("Clearing history."), 1); // resumed, not started afresh
    EXPECT_EQ(iteration_depth, 5);
    ASSERT_GT(code, 0);
    ASSERT_LE(code, ply_count[0]);
    EXPECT_FALSE(move_stack[code]->flags & MF_NONE);
    engine_side = 0;
}

TEST(SearchPonder, AnotherReplyStartsANewSearch) {
    ASSERT_TRUE(expect_the_knight_reply());
    LogCapture log;
    ponder();
    int other = game_slot("d7d6");
    ponder_hit(other);
    EXPECT_FALSE(search_flags & SF_PONDER_HIT);
    play_game_move("d7d6");
    think();
    EXPECT_EQ(log.count("Clearing history."), 2);
    engine_side = 0;
}

TEST(SearchPonder, AnalysisSearchesTheSideToMoveWithTheRootAtPlyTwo) {
    ASSERT_TRUE(search_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 4));
    engine_side = 0;
    search_flags |= SF_ANALYZE;
    uint32_t key = hash_key;
    ponder();
    search_flags &= ~SF_ANALYZE;
    EXPECT_EQ(hash_key, key);
    EXPECT_EQ(ply, 0);
    EXPECT_EQ(list_base, 0);
    EXPECT_EQ(pv_table[0], (91 << 8) | 21); // the variation starts with Ra8 mate
}

TEST(SearchReport, ASearchWithoutNodesWritesOnlyThePlyNodesAndHistoryLines) {
    ASSERT_TRUE(search_position("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 4));
    LogCapture log;
    run_root_search();
    std::vector<std::string> report;
    for (const std::string &s : log.lines())
        if (s.rfind("COMPLEXITY", 0) != 0) report.push_back(s);
    ASSERT_EQ(report.size(), 4u);
    EXPECT_EQ(report[0], "Clearing history.");
    EXPECT_TRUE(std::regex_match(
        report[1], std::regex(R"(PLY\(\d{3}\): DEPTH 1, MAX PLY 0, AVG PLY 0, AVG WIDTH 0/0 \(0:0:0\))")))
        << report[1];
    EXPECT_TRUE(std::regex_match(report[2],
                                 std::regex(R"(NODES\(\d{3}\): gen=\d+ srch=\d+ quies=0 eval=0 evalpos=0)")))
        << report[2];
    EXPECT_EQ(report[3], "HIST|HBAD(1) -------------------------------------------");
}

TEST(SearchReport, ADeeperSearchWritesEveryLineInItsFormat) {
    ASSERT_TRUE(search_position("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1", 6,
                                GF_SELECTIVE));
    LogCapture log;
    run_root_search();
    const std::vector<std::pair<const char *, const char *>> formats = {
        {"PLY", R"(PLY\(\d{3}\): DEPTH[ *]\d+, MAX PLY \d+, AVG PLY \d+, AVG WIDTH \d+/\d+ \(\d+:\d+:\d+\))"},
        {"NODES", R"(NODES\(\d{3}\): gen=\d+ srch=\d+ quies=\d+ eval=\d+ evalpos=\d+)"},
        {"BRANCH", R"(BRANCH\(\d{3}\): \d+\.\d\d \(\d+\.\d\d\) \(\d+ / \d+ \(\d+\)\))"},
        {"HASH HITS", R"(HASH HITS\(\d{3}\): \d+% \(\d+/\d+ good=\d+ usable=\d+ worthless=\d+\))"},
        {"LMR", R"(LMR\(\d{3}\): \d+% \d+ Q>\d+ D>\d+ OK=\d+\.\d+\.\d+\.0,\d+ )"},
        {"HIST|HBAD(", R"(HIST\|HBAD\(\d+\) -{43})"},
        {"HIST(", R"(HIST\([a-h][1-8]-[a-h][1-8]\): {0,4}\d+ \( {0,7}\d+\| {0,7}\d+\))"},
    };
    std::vector<std::string> lines = log.lines();
    for (const auto &f : formats) {
        SCOPED_TRACE(f.first);
        bool seen = false;
        for (const std::string &s : lines) {
            if (s.rfind(f.first, 0) != 0) continue;
            seen = true;
            EXPECT_TRUE(std::regex_match(s, std::regex(f.second))) << s;
        }
        EXPECT_TRUE(seen);
    }
}

TEST(SearchIterate, AFoundMateLimitsTheSearchPlies) {
    ASSERT_TRUE(search_position("7k/8/5K2/8/8/8/8/R7 w - - 0 1", 8));
    MoveRecord best = run_root_search();
    ASSERT_EQ(best.score, MATE_SCORE - 4);
    EXPECT_EQ(max_ply, MATE_SCORE + 1 - best.score); // nothing deeper than the mate is searched
}

TEST(SearchIterate, TheNullMoveNeedsTheSelectiveSearchAndALongRangePiece) {
    struct Row {
        const char *fen;
        uint32_t flags;
        bool tried;
    };
    const Row rows[] = {
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1", GF_SELECTIVE, true},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1", GF_SET_UP, false},
        {"8/5pk1/6p1/8/8/6P1/5PK1/8 w - - 0 1", GF_SELECTIVE, false}, // pawns and kings only
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.fen);
        ASSERT_TRUE(search_position(row.fen, 6, row.flags));
        compute_game_stage();
        run_root_search();
        EXPECT_EQ(stat_null_tries > 0, row.tried);
    }
}
