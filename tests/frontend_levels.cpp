// Playing levels through the built program: the options of each front end, a seeded level's
// move that repeats, the lowest level's legal moves and free queens, a middle level's missed
// tactics, the nodes that fall with the level; and the draw among the lines by table rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/codes.h"
#include "search/levels.h"
#include "tests/position_support.h"
#include "tests/process.h"
#include "tests/test_support.h"

namespace {

constexpr int ANSWER_MS = 120000; // a level's search is small, but a sanitizer build is slow
constexpr int MIDDLE_ELO = 1500;  // a middle level: it sees two moves ahead but not always

// What one search of a level left: the move and the nodes of its last thinking line.
struct LevelMove {
    std::string move;
    long nodes = -1;
};

// Plays one move of the level (0: full strength) from the FEN under UCI, the draws seeded by
// seed; go is the search's go line.  The book stays shut, so that every move is searched.
LevelMove level_move(int elo, const std::string &fen, const char *seed, const std::string &go) {
    LevelMove r;
    setenv("ZORNET_SEED", seed, 1);
    EngineProcess e;
    bool started = start_process(e, {"uci", "-b", "-h16"});
    unsetenv("ZORNET_SEED");
    if (!started) return r;
    send_line(e, "uci");
    if (elo != 0) {
        send_line(e, "setoption name UCI_LimitStrength value true");
        send_line(e, "setoption name UCI_Elo value " + std::to_string(elo));
    }
    send_line(e, fen == "startpos" ? "position startpos" : "position fen " + fen);
    send_line(e, go);
    std::vector<std::string> seen;
    std::string last;
    if (read_until(e, "bestmove", last, ANSWER_MS, &seen)) {
        std::smatch m;
        if (std::regex_search(last, m, std::regex("^bestmove (\\S+)"))) r.move = m[1];
        static const std::regex nodes(" nodes (\\d+) ");
        for (const std::string &l : seen)
            if (std::regex_search(l, m, nodes)) r.nodes = std::stol(m[1]);
    }
    stop_process(e);
    return r;
}

// A go line whose clock is far beyond what a level's nodes take: the level alone ends the search.
const std::string ROOMY_CLOCK = "go wtime 600000 btime 600000";

// Tells whether the move (coordinates) is legal in the FEN.
bool legal_in(const std::string &fen, const std::string &move) {
    setup_position(fen.c_str());
    return !move.empty() && play_line({move});
}

} // namespace

TEST(FrontendLevels, EachFrontEndOffersTheLevel) {
    ProgramRun uci = run_piped({"uci"}, "uci\nquit\n");
    EXPECT_NE(uci.output.find("option name UCI_LimitStrength type check default false\n"), std::string::npos);
    std::string elo = "option name UCI_Elo type spin default " + std::to_string(LEVEL_MAX_ELO) + " min " +
                      std::to_string(LEVEL_MIN_ELO) + " max " + std::to_string(LEVEL_MAX_ELO) + "\n";
    EXPECT_NE(uci.output.find(elo), std::string::npos) << uci.output;

    ProgramRun xboard = run_piped({"xboard"}, "xboard\nprotover 2\nquit\n");
    EXPECT_NE(xboard.output.find("feature option=\"Limit Strength -check 0\"\n"), std::string::npos);
    std::string spin = "feature option=\"Elo -spin " + std::to_string(LEVEL_MAX_ELO) + " " +
                       std::to_string(LEVEL_MIN_ELO) + " " + std::to_string(LEVEL_MAX_ELO) + "\"\n";
    EXPECT_NE(xboard.output.find(spin), std::string::npos) << xboard.output;

    // The console's letter turns the level on; the protocols show it as their defaults.
    ProgramRun on = run_piped({"xboard", "-e1500"}, "xboard\nprotover 2\nquit\n");
    EXPECT_NE(on.output.find("feature option=\"Limit Strength -check 1\"\n"), std::string::npos);
    EXPECT_NE(on.output.find("feature option=\"Elo -spin 1500 "), std::string::npos) << on.output;
}

TEST(FrontendLevels, OutOfRangeAndBadValuesAreSaid) {
    const struct {
        const char *option;
        const char *warning; // on standard error, "" for none
        const char *shown;   // the UCI_Elo default the engine then shows
    } cases[] = {
        {"-e1500", "", "default 1500 "},
        {"-e1", "is out of range", "default " /* the lowest */},
        {"-e99999", "is out of range", "default " /* the highest */},
        {"-e", "needs an Elo", "default " /* full strength's top */},
        {"-ex", "needs an Elo", "default "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        ProgramRun run = run_piped({"uci", c.option}, "uci\nquit\n");
        if (*c.warning)
            EXPECT_NE(run.errors.find(c.warning), std::string::npos) << run.errors;
        else
            EXPECT_EQ(run.errors, "");
        EXPECT_NE(run.output.find("option name UCI_Elo type spin " + std::string(c.shown)),
                  std::string::npos);
    }
    ProgramRun low = run_piped({"uci", "-e1"}, "uci\nquit\n");
    EXPECT_NE(low.output.find("UCI_Elo type spin default " + std::to_string(LEVEL_MIN_ELO)),
              std::string::npos);
    ProgramRun high = run_piped({"uci", "-e99999"}, "uci\nquit\n");
    EXPECT_NE(high.output.find("UCI_Elo type spin default " + std::to_string(LEVEL_MAX_ELO)),
              std::string::npos);
    ProgramRun uci = run_piped({"uci"}, "setoption name UCI_LimitStrength value maybe\n"
                                        "setoption name UCI_Elo value 99999\nquit\n");
    EXPECT_NE(uci.output.find("UCI_LimitStrength needs true or false: \"maybe\" ignored"), std::string::npos)
        << uci.output;
    EXPECT_NE(uci.output.find("info string UCI_Elo"), std::string::npos) << uci.output;
}

TEST(FrontendLevels, ASeededLevelRepeatsItsMove) {
    // One seed plays one move again; the seeds between them spread the level's moves.
    std::set<std::string> moves;
    for (const char *seed : {"1", "2", "3", "4", "5", "6"}) {
        LevelMove first = level_move(LEVEL_MIN_ELO, "startpos", seed, ROOMY_CLOCK);
        LevelMove again = level_move(LEVEL_MIN_ELO, "startpos", seed, ROOMY_CLOCK);
        ASSERT_FALSE(first.move.empty()) << seed;
        EXPECT_EQ(first.move, again.move) << seed;
        EXPECT_EQ(first.nodes, again.nodes) << seed;
        moves.insert(first.move);
    }
    EXPECT_GE(moves.size(), 2u);
    LevelMove middle = level_move(MIDDLE_ELO, "startpos", "9", ROOMY_CLOCK);
    EXPECT_EQ(level_move(MIDDLE_ELO, "startpos", "9", ROOMY_CLOCK).move, middle.move);
}

TEST(FrontendLevels, TheLowestLevelPlaysLegalMovesAndTakesAFreeQueen) {
    const struct {
        const char *fen;
        const char *capture;
    } cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/3q4/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 3", "f3d4"},
        {"rnb1kbnr/pppp1ppp/8/4p3/4P1q1/5P2/PPPP2PP/RNBQKBNR w KQkq - 0 3", "f3g4"},
        {"rnb1kbnr/pppp1ppp/8/4p2q/8/4PB2/PPPP1PPP/RNBQK1NR w KQkq - 0 3", "f3h5"},
        {"r1bqkbnr/pppppppp/2n5/8/3Q4/8/PPP1PPPP/RNB1KBNR b KQkq - 0 2", "c6d4"},
        {"6k1/pp3ppp/8/3q4/8/8/PP3PPP/3R2K1 w - - 0 1", "d1d5"},
        {"rnbqkbnr/ppp2ppp/8/3pp3/4Q3/8/PPPP1PPP/RNB1KBNR b KQkq - 0 3", "d5e4"},
    };
    int taken = 0, tries = 0;
    for (const auto &c : cases) {
        for (const char *seed : {"1", "2"}) {
            LevelMove m = level_move(LEVEL_MIN_ELO, c.fen, seed, ROOMY_CLOCK);
            EXPECT_TRUE(legal_in(c.fen, m.move)) << c.fen << " " << m.move;
            taken += m.move == c.capture;
            tries++;
        }
    }
    EXPECT_GE(taken * 4, tries * 3) << taken << " of " << tries;
}

TEST(FrontendLevels, AMiddleLevelMissesSomeTacticsThatFullStrengthFinds) {
    // Positions of match games in which one move wins at least a pawn and a half more than
    // any other (Debian's stockfish at depth 10), the gain coming a move or two later.
    const struct {
        const char *fen;
        const char *tactic;
    } cases[] = {
        {"r1b2rk1/p3bpp1/2N1p3/qp1p3p/2PP4/1P3PnP/PB2P3/1R1Q1RK1 b - - 0 1", "a5c7"},
        {"r4rk1/pp2p2p/1qn2pp1/2pp4/5Pb1/2NPP1P1/PPP4N/R1Q3RK b - - 0 1", "g4e6"},
        {"r1b2rk1/pp1nppbp/3p2p1/qNpP2P1/1n2P3/5N2/PPPBBP1P/R2QK2R w KQ - 0 1", "a2a3"},
        {"5r2/2B3pk/p2p3p/3Bpn2/r1P2b2/7P/1KR1P3/7R w - - 0 1", "b2b3"},
        {"2n2k2/1p3n2/p2p2pp/2pP3N/P4P1P/1PQ3Pq/4rB2/5RK1 w - - 0 1", "c3g7"},
        {"r2q1rk1/p3ppbp/1pn1b1p1/2P5/3P4/2B2B2/PP3PPP/R2QR1K1 b - - 0 1", "e6d5"},
        {"r2r3k/p2qbp1p/1p2pp2/2p5/2P1P2P/P1QP1BP1/5P2/3R1RK1 w - - 0 1", "e4e5"},
        {"2k3rr/Qp2qp2/p1pb1p2/3p1b1p/P7/1P1PPN1P/5PP1/R2K1B1R b - - 0 1", "d6c5"},
        {"rnb1kb1r/pp3ppp/2p1pn2/8/Q1Nq4/6P1/PP1PPPBP/RNB1K2R b KQkq - 0 1", "b7b5"},
    };
    int found = 0, tries = 0;
    for (const auto &c : cases) {
        EXPECT_EQ(level_move(0, c.fen, "1", "go depth 8").move, c.tactic) << c.fen;
        for (const char *seed : {"1", "2", "3"}) {
            found += level_move(MIDDLE_ELO, c.fen, seed, ROOMY_CLOCK).move == c.tactic;
            tries++;
        }
    }
    // Some missed, but most found: a level's mistakes are a player's, not a random mover's.
    EXPECT_LT(found, tries - 1);
    EXPECT_GT(found * 2, tries) << found << " of " << tries;
}

TEST(FrontendLevels, ALevelSwitchedOffPlaysAtFullStrengthAgain) {
    // The depth asked for (sd 5) holds again once the level is off: the level's own limits end
    // with its move.
    EngineProcess e;
    ASSERT_TRUE(start_process(e, {"xboard", "-b", "-h16"}));
    for (const std::string &line :
         {std::string("xboard"), std::string("protover 2"), std::string("new"), std::string("post"),
          std::string("sd 5"), std::string("option Limit Strength=1"),
          "option Elo=" + std::to_string(LEVEL_MIN_ELO), std::string("go")})
        send_line(e, line);
    std::vector<std::string> level, full;
    std::string move;
    ASSERT_TRUE(read_until(e, "move ", move, ANSWER_MS, &level));
    for (const char *line : {"force", "undo", "option Limit Strength=0", "go"})
        send_line(e, line);
    ASSERT_TRUE(read_until(e, "move ", move, ANSWER_MS, &full));
    stop_process(e);
    // The thinking lines start with their depth.
    auto deepest = [](const std::vector<std::string> &lines) {
        int d = 0;
        for (const std::string &l : lines)
            if (!l.empty() && isdigit((unsigned char)l[0])) d = std::max(d, std::stoi(l));
        return d;
    };
    EXPECT_LT(deepest(level), 5);
    EXPECT_EQ(deepest(full), 5);
}

TEST(FrontendLevels, NodesPerMoveFallWithTheLevel) {
    const char *fens[] = {
        "startpos",
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "r2q1rk1/pp2bppp/2n1bn2/3p4/3P4/2NBBN2/PP3PPP/R2Q1RK1 w - - 0 11",
        "8/5pk1/6p1/3R4/7P/6P1/r4PK1/8 w - - 0 40",
    };
    const int levels[] = {LEVEL_MAX_ELO, 1800, MIDDLE_ELO, LEVEL_MIN_ELO};
    double before = 0;
    for (int elo : levels) {
        long total = 0;
        for (const char *fen : fens) {
            LevelMove m = level_move(elo, fen, "3", ROOMY_CLOCK);
            ASSERT_GT(m.nodes, 0) << elo << " " << fen;
            total += m.nodes;
        }
        double average = (double)total / (sizeof fens / sizeof fens[0]);
        if (elo != LEVEL_MAX_ELO) {
            EXPECT_LT(average, before) << elo;
        }
        before = average;
    }
}

TEST(LevelDraw, LinesAreDrawnByTheirDistanceFromTheFirst) {
    LevelSettings s = level_settings(MIDDLE_ELO);
    const int close = s.spread / 4, far = s.widest + 1;
    const struct {
        std::vector<int> scores;
        double u;
        int drawn;
    } cases[] = {
        {{100}, 0.99, 0},                           // one line: nothing to draw
        {{100, 100}, 0.25, 0},                      // equal lines share the draw
        {{100, 100}, 0.75, 1},                      //
        {{100, 100 - close, 100 - far}, 0.999, 1},  // beyond the widest mistake: never
        {{100, 100 - far, 100 - far}, 0.999, 0},    //
        {{MATE_THRESHOLD + 5, 100, 100}, 0.999, 0}, // a mate is never given away
        {{0, -close, -close, -close}, 0.0, 0},      // the lowest draw is the first line
        {{0, -close, -close, -close}, 0.9999, 3},   // the highest the last within reach
    };
    for (const auto &c : cases) {
        EXPECT_EQ(draw_line(c.scores.data(), (int)c.scores.size(), s, c.u), c.drawn)
            << c.scores.size() << " lines, u " << c.u;
    }
}

TEST(LevelDraw, SettingsGrowWithTheEloAndStayInRange) {
    LevelSettings below = level_settings(LEVEL_MIN_ELO - 500), lowest = level_settings(LEVEL_MIN_ELO);
    EXPECT_EQ(below.nodes, lowest.nodes);
    EXPECT_EQ(below.depth, lowest.depth);
    LevelSettings before = lowest;
    for (int elo = LEVEL_MIN_ELO + 50; elo <= LEVEL_MAX_ELO; elo += 50) {
        LevelSettings s = level_settings(elo);
        SCOPED_TRACE(elo);
        EXPECT_GE(s.nodes, before.nodes);
        EXPECT_GE(s.depth, before.depth);
        EXPECT_LE(s.spread, before.spread);
        EXPECT_LE(s.widest, before.widest);
        EXPECT_LE(s.lines, before.lines);
        EXPECT_GE(s.lines, 2);
        before = s;
    }
}
