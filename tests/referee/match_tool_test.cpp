// zornet-match against scripted fake engines: matches whose results are known from the scripts,
// faults that stop the match or are counted, the SPRT stopping at a decision, logs and PGN, and
// the command lines it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/referee/referee_run.h"

namespace {

// One opening, played from both sides by swapping colours.
const std::string START = "startpos\n";
// White's rook steps aside and black resigns; or white's king must take the queen: bare kings.
const std::string ROOK = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1\n";
// The answer a1b1 is legal here and in ROOK: there the rook moves, here the king takes the queen.
// One script therefore serves both openings and gives a win in one and a draw in the other.
const std::string TAKE_QUEEN = "k7/8/8/8/8/8/8/Kq6 w - - 0 1\n";
// Three openings where white may play e2-e4: a move list with numbers, one without, a FEN.
const std::string THREE = "# white to move in each\n1. d4 d5 2. Nf3 Nf6\nc2c4 e7e5 ; English\n"
                          "rnbqkbnr/pppp1ppp/8/4p3/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 2\n";

// Returns the fake engine's command line with features and answers.
std::string fake(const std::vector<std::string> &answers, const std::string &features = "") {
    // With no features given, the option is left out and the fake engine sends its default feature
    // line.
    std::vector<std::string> args;
    if (!features.empty()) args = {"--features", features};
    args.insert(args.end(), answers.begin(), answers.end());
    return fake_engine(args);
}

// Writes the openings file into the run directory; returns its path.
std::string openings(const std::string &dir, const std::string &text) {
    // The name is fixed, so a second call for the same directory replaces the first file.
    std::string path = dir + "/openings.txt";
    FILE *f = fopen(path.c_str(), "w");
    fputs(text.c_str(), f);
    fclose(f);
    return path;
}

// Runs zornet-match in a fresh directory with the openings and the options, then the two engines.
RefereeRun match(const std::string &opening_text, std::vector<std::string> options, const std::string &one,
                 const std::string &two, std::string dir = "") {
    // A test passes its own directory when its options must name paths inside it, as for the PGN
    // and the logs.
    if (dir.empty()) dir = make_run_directory();
    std::vector<std::string> args = {"--openings", openings(dir, opening_text)};
    args.insert(args.end(), options.begin(), options.end());
    // The engines come after the options, and their order decides which is engine 1, whose wins
    // stand first in W-D-L.
    args.push_back(one);
    args.push_back(two);
    return run_program(ZORNET_MATCH_BINARY, args, dir);
}

// Returns the last line of the output that begins with the word, or "".
std::string line_of(const std::string &output, const std::string &start) {
    // The added newline lets the first line of the output match like any other, and rfind picks
    // the last match. From "Result: A\nResult: B\n" the start "Result:" gives "Result: B", without
    // its line end.
    std::string text = "\n" + output;
    size_t at = text.rfind("\n" + start);
    if (at == std::string::npos) return "";
    size_t end = text.find('\n', at + 1);
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

TEST(MatchTool, ScriptedMatchesGiveTheirKnownResult) {
    // Without --games each opening is played twice with colours swapped, so THREE gives 6 games.
    // In the last row engine 1 wins both ROOK games, draws TAKE_QUEEN as white and wins it as
    // black: 3.5 of 4 is 87.5 %, or 400 * log10(7) = 338.0 Elo. The pairs score 2 and 3/2 points.
    // The error is infinite because the interval around 0.875 reaches past 1. Under the trinomial
    // model the line has no pairs.
    const struct {
        const char *name;
        std::string openings;
        std::vector<std::string> options;
        std::string one, two;
        int status;
        std::string result; // the whole result line
    } rows[] = {
        {"engine 2 resigns every game, three games at a time",
         THREE,
         {"--concurrency", "3"},
         fake({"move e2e4"}),
         fake({"resign"}),
         0,
         "Result: W-D-L 6-0-0 of 6 games, score 100.0 %, Elo +inf +/- inf, pairs 0-0-0-0-3, 0 faults: all "
         "games "
         "played"},
        {"white resigns: each engine wins with black",
         START,
         {"--games", "4", "--concurrency", "2"},
         fake({"resign"}),
         fake({"resign"}),
         0,
         "Result: W-D-L 2-0-2 of 4 games, score 50.0 %, Elo +0.0 +/- 0.0, pairs 0-0-2-0-0, 0 faults: all "
         "games "
         "played"},
        {"bare kings: every game drawn, counted by games",
         TAKE_QUEEN,
         {"--games", "4", "--model", "trinomial"},
         fake({"move a1b1"}),
         fake({"move a1b1"}),
         0,
         "Result: W-D-L 0-4-0 of 4 games, score 50.0 %, Elo +0.0 +/- 0.0, 0 faults: all games played"},
        {"a win and a draw in turn",
         ROOK + TAKE_QUEEN,
         {"--concurrency", "4"},
         fake({"move a1b1"}),
         fake({"resign"}),
         0,
         "Result: W-D-L 3-1-0 of 4 games, score 87.5 %, Elo +338.0 +/- inf, pairs 0-0-0-1-1, 0 faults: all "
         "games "
         "played"},
    };
    for (const auto &r : rows) {
        RefereeRun run = match(r.openings, r.options, r.one, r.two);
        EXPECT_EQ(run.status, r.status) << r.name << "\n" << run.output << run.errors;
        EXPECT_EQ(line_of(run.output, "Result:"), r.result) << r.name << "\n" << run.output << run.errors;
        // Fault reports are in capitals, so the words "0 faults" in the result line do not match.
        EXPECT_EQ(run.output.find("FAULT"), std::string::npos) << r.name << "\n" << run.output;
    }
}

TEST(MatchTool, EveryGameHasItsLineAndProgress) {
    // Games 1 and 2 run together and engine 1 wins both. The drawn game 3 can start only when one
    // of them has ended, so the first progress line reads 1-0-0 whichever ends first.
    RefereeRun run = match(ROOK + TAKE_QUEEN, {"--concurrency", "2"}, fake({"move a1b1"}), fake({"resign"}));
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    for (const char *w :
         {"game 1 (opening 1, engine 1 \"zornet-fake-engine\" white): 1-0 resignation, 1 plies; engine 2 "
          "resigned",
          "game 2 (opening 1, engine 2 \"zornet-fake-engine\" white): 0-1 resignation, 0 plies",
          "game 3 (opening 2, engine 1 \"zornet-fake-engine\" white): 1/2-1/2 insufficient material, 1 plies",
          "game 4 (opening 2, engine 2 \"zornet-fake-engine\" white): 0-1 resignation",
          "Progress: W-D-L 1-0-0 of 1 game, score 100.0 %", "Progress: W-D-L 3-1-0 of 4 games"})
        EXPECT_NE(run.output.find(w), std::string::npos) << w << "\n" << run.output;
    // No --tc or --games is given, so the header shows the defaults: control 40/10, and two games
    // for each of the two openings.
    EXPECT_NE(run.output.find("Match: engine 1 \""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("control 40/10, 4 games at most, 2 at a time, 2 openings, pentanomial"),
              std::string::npos)
        << run.output;
}

TEST(MatchTool, FaultsAreReportedWithTheGameAndCounted) {
    const struct {
        // In the first row the clock holds 0.2 s and black sleeps 0.4 s, so the match ends after
        // one of its four games. In the second, engine 2 aborts when it has to move: as black in
        // game 3, as white in game 4. In the third, "done=0" asks the referee to wait for more
        // features that do not come, so the 300 ms timeout ends the start-up and both games count
        // as losses for engine 2.
        const char *name;
        std::string openings;
        std::vector<std::string> options;
        std::string one, two;
        std::vector<std::string> wanted;
    } rows[] = {
        {"a time forfeit stops the match",
         START,
         {"--tc", "40/0.2", "--games", "4"},
         fake({"move e2e4"}),
         fake({"sleep:400|move e7e5"}),
         {"FAULT: game 1, move 1 (black to move), engine 2 \"zornet-fake-engine\": time forfeit",
          "Result: W-D-L 1-0-0 of 1 game, score 100.0 %", ", 1 fault: stopped by a fault"}},
        {"crashes counted as losses when the match goes on",
         START,
         {"--no-stop-on-fault", "--games", "4", "--concurrency", "2"},
         fake({"move e2e4"}),
         fake({"abort"}),
         {"FAULT: game 3, move 1 (black to move), engine 2 \"zornet-fake-engine\": crash",
          "FAULT: game 4, move 1 (white to move), engine 2", "Result: W-D-L 4-0-0 of 4 games",
          ", 4 faults: all games played"}},
        {"a hang at start-up loses the game before it began",
         START,
         {"--no-stop-on-fault", "--games", "2", "--timeout", "300"},
         fake({"resign"}),
         fake({}, "ping=1 done=0"),
         {"game 1 (opening 1, engine 1 \"zornet-fake-engine\" white): 1-0, a fault before the game began",
          "game 2 (opening 1, engine 2 \"zornet-fake-engine\" white): 0-1, a fault before the game began",
          "FAULT: start-up, engine 2 \"zornet-fake-engine\": hang", "Result: W-D-L 2-0-0 of 2 games",
          ", 2 faults: all games played"}},
    };
    for (const auto &r : rows) {
        RefereeRun run = match(r.openings, r.options, r.one, r.two);
        // A match with faults exits with 1, even when all its games were played.
        EXPECT_EQ(run.status, 1) << r.name << "\n" << run.output << run.errors;
        for (const std::string &w : r.wanted)
            EXPECT_NE(run.output.find(w), std::string::npos) << r.name << ": " << w << "\n" << run.output;
    }
}

TEST(MatchTool, SprtStopsAtADecisionOrTheGameLimit) {
    // In the first row the pairs score 1 and 0.75 in turn, which adds about 0.34 to the LLR per
    // pair, so the upper bound of 2.944 is passed after about nine pairs. In the second, an even
    // score measured against 400 Elo adds about -0.33 a game, so about nine games reach the lower
    // bound. In the third, three pairs without spread give 3 * -0.0292 = -0.09, far inside both
    // bounds.
    const struct {
        const char *name;
        std::string openings;
        std::vector<std::string> options;
        std::string one, two;
        std::string decision;
    } rows[] = {
        // Pairs of 2 and of 3/2 points in turn.
        {"H1 over pairs",
         ROOK + TAKE_QUEEN,
         {"--sprt", "0", "10", "0.05", "0.05", "--games", "100", "--concurrency", "4"},
         fake({"move a1b1"}),
         fake({"resign"}),
         ": H1 accepted"},
        // Half the games won, half lost: far below 400 Elo.
        {"H0 over games",
         START,
         {"--sprt", "0", "400", "0.05", "0.05", "--model", "trinomial", "--games", "100"},
         fake({"resign"}),
         fake({"resign"}),
         ": H0 accepted"},
        // Every pair split alike: no spread, and little evidence in three pairs.
        {"no decision at the limit",
         START,
         {"--sprt", "0", "10", "0.05", "0.05", "--games", "6", "--concurrency", "2"},
         fake({"resign"}),
         fake({"resign"}),
         "LLR -0.09 (-2.94, 2.94), 0 faults: no decision within the game limit"},
    };
    for (const auto &r : rows) {
        RefereeRun run = match(r.openings, r.options, r.one, r.two);
        // Stopping without a decision at the game limit is a normal end, with status 0 as for a
        // decision.
        EXPECT_EQ(run.status, 0) << r.name << "\n" << run.output << run.errors;
        std::string result = line_of(run.output, "Result:");
        EXPECT_NE(result.find(r.decision), std::string::npos) << r.name << "\n" << run.output;
        int games = 0;
        // The starred fields are read but not stored, so a full match returns 1, for the game
        // total alone.
        ASSERT_EQ(sscanf(result.c_str(), "Result: W-D-L %*d-%*d-%*d of %d", &games), 1) << result;
        // Fewer games than the limit of 100 shows that the decision ended the first two matches;
        // the third is limited to 6.
        EXPECT_LT(games, 100) << r.name << "\n" << run.output;
        EXPECT_NE(result.find("LLR "), std::string::npos) << result;
    }
}

TEST(MatchTool, PgnInGameOrderAndLogsPerGame) {
    // Made here rather than by match, because the options must name paths inside it before the run
    // starts.
    std::string dir = make_run_directory();
    // Engine 1 waits 30 ms before its move while engine 2 resigns at once. With three games at a
    // time, later games can therefore end before earlier ones, which puts the order of the PGN to
    // the test.
    RefereeRun run = match(THREE, {"--concurrency", "3", "--pgn", dir + "/games.pgn", "--log", dir + "/logs"},
                           fake({"sleep:30|move e2e4"}), fake({"resign"}), dir);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    std::string pgn = read_file(dir + "/games.pgn");
    size_t at = 0;
    for (int g = 1; g <= 6; g++) {
        // Each search starts where the last round was found, so a round written too early is not
        // found and the test fails.
        at = pgn.find("[Round \"" + std::to_string(g) + "\"]", at);
        ASSERT_NE(at, std::string::npos) << "round " << g << "\n" << pgn;
    }
    // No seventh game: three openings with both colours make six.
    EXPECT_EQ(pgn.find("[Round \"7\"]"), std::string::npos);
    // "3. e4" shows that numbering goes on from the opening's two moves instead of starting again
    // at 1. The first FEN has a half-move clock of 2, for the two knight moves that end its
    // opening.
    for (const char *w : {"[Event \"ZORNET match\"]", "[SetUp \"1\"]",
                          "[FEN \"rnbqkb1r/ppp1pppp/5n2/3p4/3P4/5N2/PPP1PPPP/RNBQKB1R w KQkq - 2 3\"]",
                          "[FEN \"rnbqkbnr/pppp1ppp/8/4p3/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 2\"]", "3. e4",
                          "{resignation: engine 2 resigned} 1-0"})
        EXPECT_NE(pgn.find(w), std::string::npos) << w << "\n" << pgn;
    for (int g = 1; g <= 6; g++) {
        // Every game has its own directory, so games running at the same time do not share a log.
        std::string game = dir + "/logs/game-" + std::to_string(g);
        std::string one = read_file(game + "/engine1.log"), two = read_file(game + "/engine2.log");
        EXPECT_NE(one.find("# game " + std::to_string(g) + ": "), std::string::npos) << one;
        // The log marks lines sent to the engine with ">", so this shows that the referee told
        // engine 2 to quit.
        EXPECT_NE(two.find("> quit"), std::string::npos) << two;
        EXPECT_NE(read_file(game + "/referee.out").find("score: "), std::string::npos) << game;
    }
}

TEST(MatchTool, RefusesWhatItCannotPlay) {
    const std::string dir = make_run_directory();
    // "40 0 0" has the right form but gives no time. The first bad SPRT row has elo0 above elo1.
    // In the short one the engine's command line falls where the fourth number is expected.
    // "--grace" is an option of the referee, and its bad value must be reported all the same.
    const struct {
        const char *name;
        std::vector<std::string> args;
        const char *wanted; // in standard error
    } rows[] = {
        {"one engine", {fake({})}, "two engine command lines"},
        {"bad control", {"--tc", "40/x", fake({}), fake({})}, "bad value for --tc"},
        {"control the referee refuses", {"--tc", "40 0 0", fake({}), fake({})}, "--tc"},
        {"bad SPRT", {"--sprt", "10", "0", "0.05", "0.05", fake({}), fake({})}, "bad --sprt"},
        {"SPRT short of numbers", {"--sprt", "0", "10", "0.05", fake({})}, "bad --sprt"},
        {"bad model", {"--model", "binomial", fake({}), fake({})}, "bad value for --model"},
        {"bad referee option", {"--grace", "soon", fake({}), fake({})}, "--grace"},
        {"missing program", {"zornet-no-such-engine", fake({})}, "no program"},
        {"no openings file", {"--openings", dir + "/none.txt", fake({}), fake({})}, "cannot read"},
        {"unknown option", {"--colour", "white", fake({}), fake({})}, "unknown option --colour"},
    };
    for (const auto &r : rows) {
        RefereeRun run = run_program(ZORNET_MATCH_BINARY, r.args);
        // Status 2 means that the match could not be played, as distinct from 1 for a match with
        // faults.
        EXPECT_EQ(run.status, 2) << r.name << "\n" << run.output << run.errors;
        EXPECT_NE(run.errors.find(r.wanted), std::string::npos) << r.name << "\n" << run.errors;
    }
    // A game its referee refuses to set up stops the match before any result.
    RefereeRun refused = match("r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1\n", {}, fake({}, "ping=1 done=1"),
                               fake({}, "ping=1 done=1"));
    // These engines do not offer setboard, so the position would have to go through the edit
    // commands, which cannot express castling rights. White has only its king-side right and black
    // only its queen-side one although all rooks stand at home, so the position cannot be carried
    // and the referee refuses it.
    EXPECT_EQ(refused.status, 2) << refused.output << refused.errors;
    EXPECT_NE(refused.errors.find("has no setboard feature"), std::string::npos) << refused.errors;
    // The result line is still written, with the reason for stopping.
    EXPECT_NE(line_of(refused.output, "Result:").find("stopped: a game could not be played"),
              std::string::npos)
        << refused.output;
    RefereeRun help = run_program(ZORNET_MATCH_BINARY, {"--help"});
    // Asking for help is no error, so the status is 0 although no engines are given.
    EXPECT_EQ(help.status, 0);
    for (const char *w : {"--openings", "--tc", "--games", "--concurrency", "--sprt", "--model",
                          "--stop-on-fault", "--no-stop-on-fault", "--pgn", "--log", "--hard", "--grace"})
        EXPECT_NE(help.output.find(w), std::string::npos) << w;
}

} // namespace
