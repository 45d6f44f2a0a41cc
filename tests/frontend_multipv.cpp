// Several best lines through the built program: UCI's MultiPV option and its info lines,
// the lines replayed as legal moves, one line as today's search, and the bench's count.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/position_support.h"
#include "tests/process.h"
#include "tests/test_support.h"

namespace {

constexpr int ANSWER_MS = 60000; // a search to depth 8 in a sanitizer build on a loaded machine

// One "info multipv" line, its score made comparable: mates beyond every centipawn score.
struct LineInfo {
    int number = 0, depth = 0;
    long score = 0;
    std::vector<std::string> pv;
};

// Reads an "info multipv K depth D seldepth S score cp|mate X ... pv ..." line; false for any other line.
bool read_line_info(const std::string &line, LineInfo &info) {
    static const std::regex form(
        R"(^info multipv (\d+) depth (\d+) seldepth \d+ score (cp|mate) (-?\d+) nodes \d+ nps \d+ hashfull \d+ time \d+ pv( \S+)+$)");
    std::smatch m;
    if (!std::regex_match(line, m, form)) return false;
    info.number = std::stoi(m[1]);
    info.depth = std::stoi(m[2]);
    long x = std::stol(m[4]);
    info.score = m[3] == "cp" ? x : x > 0 ? 1000000 - x : -1000000 - x;
    std::istringstream words(line.substr(line.find(" pv ") + 4));
    for (std::string w; words >> w;)
        info.pv.push_back(w);
    return true;
}

// Starts an engine with the arguments, sends the lines and returns every line it wrote up to
// and with the bestmove (empty when none came).
std::vector<std::string> session(const std::vector<std::string> &lines,
                                 const std::vector<std::string> &args = {"uci", "-b"}) {
    std::vector<std::string> seen;
    EngineProcess e;
    if (!start_process(e, args)) return seen;
    for (const std::string &l : lines)
        send_line(e, l);
    std::string last;
    if (read_until(e, "bestmove", last, ANSWER_MS, &seen)) seen.push_back(last);
    stop_process(e);
    return seen;
}

// Returns the "info multipv" lines of a session, grouped by depth in the order they came;
// every other info line goes to plain.
std::map<int, std::vector<LineInfo>> lines_by_depth(const std::vector<std::string> &seen,
                                                    std::vector<std::string> *plain = nullptr) {
    std::map<int, std::vector<LineInfo>> by_depth;
    for (const std::string &l : seen) {
        LineInfo info;
        if (read_line_info(l, info))
            by_depth[info.depth].push_back(info);
        else if (plain && l.compare(0, 5, "info ") == 0 && l.find(" currmove ") == std::string::npos)
            plain->push_back(l); // the current move of a long search is no thinking line
    }
    return by_depth;
}

// Checks the lines of each depth: numbered 1..count in order, distinct first moves, scores
// best first, each variation legal from the position (a FEN, or "startpos").
void expect_lines(const std::map<int, std::vector<LineInfo>> &by_depth, size_t count,
                  const std::string &fen) {
    for (const auto &[depth, lines] : by_depth) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        ASSERT_EQ(lines.size(), count);
        std::set<std::string> firsts;
        for (size_t k = 0; k < lines.size(); k++) {
            EXPECT_EQ(lines[k].number, (int)k + 1);
            EXPECT_TRUE(firsts.insert(lines[k].pv[0]).second) << lines[k].pv[0];
            if (k > 0) {
                EXPECT_LE(lines[k].score, lines[k - 1].score);
            }
            setup_position(fen.c_str());
            EXPECT_TRUE(play_line(lines[k].pv)) << lines[k].pv[0];
        }
    }
}

// Returns the lines without the figures that change from run to run (speed, time and the current
// move lines of a long search), a line
// the same as the one before it left out: the engine writes an info line again only when its
// text changed, and the time alone may change it.
std::vector<std::string> without_timing(const std::vector<std::string> &lines) {
    std::vector<std::string> out;
    for (const std::string &l : lines) {
        if (l.find(" currmove ") != std::string::npos) continue; // named once a second: timing too
        std::string text = std::regex_replace(l, std::regex(" nps \\d+ hashfull \\d+ time \\d+"), "");
        if (out.empty() || out.back() != text) out.push_back(text);
    }
    return out;
}

} // namespace

TEST(FrontendMultiPv, ThreeLinesPerDepthFromTheStart) {
    std::vector<std::string> seen =
        session({"uci", "setoption name MultiPV value 3", "position startpos", "go depth 8"});
    ASSERT_FALSE(seen.empty());
    std::vector<std::string> plain;
    auto by_depth = lines_by_depth(seen, &plain);
    EXPECT_TRUE(plain.empty()) << plain[0]; // every info line names its line
    ASSERT_EQ(by_depth.size(), 8u);
    EXPECT_EQ(by_depth.begin()->first, 1);
    expect_lines(by_depth, 3, "startpos");
    // The move played is the first line's of the last depth.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(seen.back(), m, std::regex("^bestmove (\\S+)( ponder (\\S+))?$")))
        << seen.back();
    const LineInfo &first = by_depth[8][0];
    EXPECT_EQ(m[1], first.pv[0]);
    if (m[3].matched && first.pv.size() > 1) {
        EXPECT_EQ(m[3], first.pv[1]);
    }
}

TEST(FrontendMultiPv, OneLineIsTodaysSearch) {
    const std::vector<std::string> go = {"position startpos moves e2e4 c7c5", "go depth 7"};
    std::vector<std::string> plain = session({"uci", go[0], go[1]});
    ASSERT_FALSE(plain.empty());
    for (const char *asked : {"setoption name MultiPV value 1", "setoption name MultiPV value 3\n"
                                                                "setoption name MultiPV value 1"}) {
        SCOPED_TRACE(asked);
        std::vector<std::string> one = session({asked, "uci", go[0], go[1]});
        EXPECT_EQ(without_timing(one), without_timing(plain));
    }
}

TEST(FrontendMultiPv, FewerMovesThanLinesMatesSearchmovesAndTheBook) {
    const struct {
        std::vector<std::string> args;
        const char *fen; // "startpos" or a FEN
        const char *go;
        int asked;
        size_t lines;             // lines per depth; 0: today's info lines only
        const char *first_scores; // the first line's score at the last depth, as written
        const char *best;         // the bestmove's move, "" for any
    } rows[] = {
        // In check: Ka2 and Kb2 only.
        {{"uci", "-b"}, "7k/8/8/8/8/8/8/K6r w - - 0 1", "go depth 5", 5, 2, nullptr, ""},
        // Two moves searched of twenty.
        {{"uci", "-b"}, "startpos", "go depth 4 searchmoves e2e4 g1f3", 3, 2, nullptr, ""},
        // Ra8 mates; the second line is no mate and is searched on to the depth asked.
        {{"uci", "-b"}, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go depth 5", 2, 2, "score mate 1 ", "a1a8"},
        // The book's list keeps one line.
        {{"uci"}, "startpos", "go depth 3", 3, 0, nullptr, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.fen) + " " + row.go);
        std::string position =
            std::string("position ") + (std::string(row.fen) == "startpos" ? "" : "fen ") + row.fen;
        std::vector<std::string> seen = session(
            {"uci", "setoption name MultiPV value " + std::to_string(row.asked), position, row.go}, row.args);
        ASSERT_FALSE(seen.empty());
        std::vector<std::string> plain;
        auto by_depth = lines_by_depth(seen, &plain);
        if (row.lines == 0) {
            EXPECT_TRUE(by_depth.empty());
            EXPECT_FALSE(plain.empty());
            continue;
        }
        EXPECT_TRUE(plain.empty());
        ASSERT_FALSE(by_depth.empty());
        expect_lines(by_depth, row.lines, row.fen);
        if (std::string(row.go).find("searchmoves") != std::string::npos) {
            for (const auto &[depth, lines] : by_depth)
                for (const LineInfo &l : lines)
                    EXPECT_TRUE(l.pv[0] == "e2e4" || l.pv[0] == "g1f3") << l.pv[0];
        }
        if (row.first_scores) {
            const std::string *last_first = nullptr;
            for (const std::string &l : seen)
                if (l.compare(0, 15, "info multipv 1 ") == 0) last_first = &l;
            ASSERT_NE(last_first, nullptr);
            EXPECT_NE(last_first->find(row.first_scores), std::string::npos) << *last_first;
            EXPECT_EQ(by_depth.rbegin()->first, 5); // on to the depth asked for the other line
            EXPECT_LT(by_depth.rbegin()->second[1].score, 1000000 - 5);
        }
        if (*row.best) {
            EXPECT_EQ(seen.back().compare(0, 9 + strlen(row.best), std::string("bestmove ") + row.best), 0)
                << seen.back();
        }
    }
}

TEST(FrontendMultiPv, TheOptionIsAnnouncedAndItsValueClamped) {
    EngineProcess e;
    ASSERT_TRUE(start_process(e, {"uci", "-b"}));
    const struct {
        const char *value;
        const char *announced;
    } rows[] = {
        {nullptr, "option name MultiPV type spin default 1 min 1 max 64"},
        {"5", "option name MultiPV type spin default 5 min 1 max 64"},
        {"100", "option name MultiPV type spin default 64 min 1 max 64"},
        {"0", "option name MultiPV type spin default 1 min 1 max 64"},
        {"7", "option name MultiPV type spin default 7 min 1 max 64"},
        {"many", "option name MultiPV type spin default 7 min 1 max 64"}, // no number: unchanged
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.announced);
        if (row.value) send_line(e, std::string("setoption name MultiPV value ") + row.value);
        send_line(e, "uci");
        std::vector<std::string> seen;
        std::string last;
        ASSERT_TRUE(read_until(e, "uciok", last, ANSWER_MS, &seen));
        // The option line, after the answer of a value out of range or no number.
        int found = 0;
        for (const std::string &l : seen)
            if (l.rfind("option name MultiPV", 0) == 0) {
                found++;
                EXPECT_EQ(l, row.announced);
            }
        EXPECT_EQ(found, 1);
    }
    stop_process(e);
}

TEST(FrontendMultiPv, TheBenchTakesACountOfLines) {
    ProgramRun one = run_piped({"bench", "2"}, "");
    ProgramRun asked_one = run_piped({"bench", "2", "multipv", "1"}, "");
    ProgramRun three = run_piped({"bench", "2", "multipv", "3"}, "");
    ProgramRun classic_one = run_piped({"bench", "2", "classic", "multipv", "1"}, "");
    ASSERT_EQ(one.status, 0);
    ASSERT_EQ(asked_one.status, 0);
    ASSERT_EQ(three.status, 0);
    auto signature = [](const std::string &out) { return out.substr(out.rfind("Bench: ")); };
    EXPECT_EQ(signature(asked_one.output), signature(one.output));
    EXPECT_EQ(signature(classic_one.output), signature(one.output));
    EXPECT_NE(three.output.find("Total: 30 positions, depth 2, multipv 3, nodes "), std::string::npos);
    EXPECT_EQ(one.output.find("multipv"), std::string::npos);
    for (const std::vector<std::string> &junk :
         std::vector<std::vector<std::string>>{{"bench", "multipv"},
                                               {"bench", "2", "multipv", "0"},
                                               {"bench", "2", "multipv", "65"},
                                               {"bench", "2", "multipv", "3", "4"},
                                               {"bench", "2", "lines", "3"},
                                               {"bench", "multipv", "x"}}) {
        ProgramRun run = run_piped(junk, "");
        EXPECT_EQ(run.status, 2) << junk.back();
        EXPECT_EQ(run.errors.rfind("usage: zornet bench [DEPTH] [PROFILE] [multipv N]", 0), 0u) << run.errors;
    }
}
