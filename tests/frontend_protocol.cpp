// The xboard protocol through the built program: transcripts through pipes,
// compared exactly, and a running engine talked to line by line for the
// answers that must come while it thinks, ponders or analyses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/codes.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/movegen.h"
#include "search/levels.h"
#include "tests/process.h"
#include "tests/test_support.h"

namespace {

// The opening book chooses at random: transcripts that show an engine move play without it.
const std::vector<std::string> NO_BOOK = {"xboard", "-b"};

// Runs a protocol session through pipes; the engine enters protocol mode from its first line.
ProgramRun protocol_run(const std::string &input, const std::vector<std::string> &args = {},
                        const std::string &dir = "") {
    return run_piped(args, "xboard\n" + input, dir);
}

// Talks to a running engine: sends the lines, collects what it writes until a line starts
// with the prefix and for a moment after, then sends "quit".  A search must finish before
// the input ends (the end of input stops it), so searches are tested this way.
ProgramRun converse(const std::string &input, const std::string &prefix,
                    const std::vector<std::string> &args = {"xboard", "-b"}) {
    ProgramRun run;
    EngineProcess e;
    if (!start_process(e, args)) return run;
    std::string text = input;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    send_line(e, text);
    std::string line;
    bool found = false;
    while (!found && read_line(e, line, 20000)) {
        run.output += line + "\n";
        found = line.compare(0, prefix.size(), prefix) == 0;
    }
    while (found && read_line(e, line, 300))
        run.output += line + "\n";
    send_line(e, "quit");
    run.status = end_input_and_wait(e, 5000);
    return run;
}

// Returns the lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Returns the log lines of a run made with -l (the log zornet.log in the run's directory).
std::vector<std::string> log_lines(const std::string &dir) {
    return lines_of(read_file(dir + "/zornet.log"));
}

// Tells whether a line is a protocol thinking line: depth, score, hundredths, nodes, variation.
bool thinking_line(const std::string &line) {
    static const std::regex form(
        R"(^\d+ -?\d+ \d+ \d+ (\d\d:)?(\([a-h][1-8][a-h][1-8][nbrq]?\) )?( [a-h][1-8][a-h][1-8][nbrq]?)*$)");
    return std::regex_match(line, form);
}

// Returns the variation of a protocol thinking line, the moves after its head.
std::vector<std::string> variation_of(const std::string &line) {
    std::vector<std::string> moves;
    std::smatch m;
    static const std::regex move(R"( ([a-h][1-8][a-h][1-8][nbrq]?))");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), move); it != std::sregex_iterator(); ++it)
        moves.push_back((*it)[1]);
    return moves;
}

// Tells whether the moves can be played one after another from the position, each promotion
// naming its piece; the first move that cannot goes to bad.
bool legal_variation(const char *fen, const std::vector<std::string> &moves, std::string &bad) {
    setup_position(fen);
    for (const std::string &word : moves) {
        turn_side = side_to_move;
        int slot = pure_coordinate_move(word.c_str());
        if (slot == 0 || ((move_stack[slot]->flags & MF_PROMO) && word.size() != 5)) {
            bad = word;
            return false;
        }
        play_move(slot);
        set_sides();
        generate_moves(SELECT_ALL, 1);
    }
    return true;
}

// Waits for the process to end; its exit status, -1 after a signal, -2 when it still runs.
int wait_for_exit(EngineProcess &e, int timeout_ms) {
    int status = 0;
    for (int waited = 0; waited < timeout_ms; waited += 5) {
        if (waitpid(e.pid, &status, WNOHANG) == e.pid) {
            close(e.to_engine);
            close(e.from_engine);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        usleep(5000);
    }
    return -2;
}

const std::string FEATURES =
    "feature myname=\"ZORNET 2016\" variants=\"normal\" ping=1 reuse=1 san=1 setboard=1 "
    "time=1 analyze=1 colors=0 draw=0 name=1 pause=0 sigint=0 usermove=0 memory=1\n"
    "feature option=\"Resign -spin 0 0 100\"\n"
    "feature option=\"Book -check 1\"\n"
    "feature option=\"MultiPV -spin 1 1 64\"\n"
    "feature option=\"Clear Hash -button\"\n"
    "feature option=\"Limit Strength -check 0\"\n"
    "feature option=\"Elo -spin " +
    std::to_string(LEVEL_MAX_ELO) + " " + std::to_string(LEVEL_MIN_ELO) + " " +
    std::to_string(LEVEL_MAX_ELO) +
    "\"\n"
    "feature option=\"Search -combo *classic /// strong\"\n"
    "feature done=1\n";

} // namespace

TEST(FrontendProtocol, FeatureLineOnlyFromVersionTwo) {
    const struct {
        const char *input;
        std::string output;
    } rows[] = {
        {"protover 2\n", FEATURES},
        {"protover 1\n", ""},
        {"xnew\n", FEATURES},
        {"protover\n", ""}, // no number: the version stays 1
        {"protover 2\nprotover 3\n", FEATURES + FEATURES},
        // The Search combo shows the profile set: a tester's mask is a third choice.
        {"option Search=classic+check\nprotover 2\n",
         FEATURES.substr(0, FEATURES.find("feature option=\"Search")) +
             "feature option=\"Search -combo classic /// strong /// *0x0001\"\nfeature done=1\n"},
        {"option Search=classic+check\noption Search=fast\noption Search=classic\nprotover 2\n", FEATURES},
        {"option Search=strong\nprotover 2\n",
         FEATURES.substr(0, FEATURES.find("feature option=\"Search")) +
             "feature option=\"Search -combo classic /// *strong\"\nfeature done=1\n"},
    };
    for (const auto &r : rows) {
        ProgramRun run = protocol_run(r.input);
        EXPECT_EQ(run.output, r.output) << r.input;
        EXPECT_EQ(run.status, 0);
    }
    // "xnew" as the first line is the announcement too.
    EXPECT_EQ(run_piped({}, "xnew\nping 3\n").output, FEATURES + "pong 3\n");
    // From the command line as well.
    EXPECT_EQ(run_piped({"xboard"}, "protover 2\n").output, FEATURES);
}

TEST(FrontendProtocol, AnswersAndSilences) {
    const struct {
        const char *input, *output;
    } rows[] = {
        {"ping 7\n", "pong 7\n"},
        {"ping -3\nping 2147483648\n", "pong -3\npong 2147483648\n"},
        {"foo\n", "Error (unknown command): foo\n"},
        {"e2e5\n", "Illegal move: e2e5\n"},
        {"Nf6\n", "Illegal move: Nf6\n"},
        {"e4 e5\n", ""},
        {"draw\nrating 2000 1800\nics -\ncomputer\nrandom\naccepted san\nrejected pause\n.\nbk\n", ""},
        {"memory 64\ncores 1\negtpath syzygy /tmp\noption Foo=1\nnps 1000\n", ""},
        {"post\nnopost\nhard\neasy\nname Some Body\nlevel 40 5 0\ntime 30000\notim 30000\n", ""},
        {"result 1-0 {White mates}\n", ""},
        // Console-only words are no protocol words.
        {"help\n??\nsm\nev\nmk\n", "Error (unknown command): help\nError (unknown command): ??\n"
                                   "Error (unknown command): sm\nError (unknown command): ev\n"
                                   "Error (unknown command): mk\n"},
        // "?" is "move now" only while the engine thinks on its own move.
        {"?\n", ""},
        {"usermove e2e4\nusermove e7e5\nping 1\n", "pong 1\n"},
        {"new\nforce\ne2e4\ne7e5\nusermove Ng1-f3\nNb8c6\nping 2\n", "pong 2\n"},
    };
    for (const auto &r : rows) {
        ProgramRun run = protocol_run(std::string("new\nforce\n") + r.input);
        EXPECT_EQ(run.output, r.output) << r.input;
        EXPECT_EQ(run.status, 0) << r.input;
    }
}

TEST(FrontendProtocol, BadInputNeverCrashes) {
    std::string long_name = "name " + std::string(300, 'n') + "\n";
    std::string long_result = "result " + std::string(50, '1') + " {x}\n";
    std::string long_line = std::string(5000, 'x') + "\n";
    const struct {
        std::string input, output;
    } rows[] = {
        {"ping\n", "Error (missing number): ping\n"},
        {"ping seven\n", "Error (bad number): ping\n"},
        {"level\nlevel 40\nlevel 40 5\n",
         "Error (missing number): level\nError (missing number): level\nError (missing number): level\n"},
        {"level 40 x 0\nlevel 40 5:99 0\n", "Error (bad number): level\nError (bad number): level\n"},
        {"time\notim x\n", "Error (missing number): time\nError (bad number): otim\n"},
        {"sd\n", "Error (missing number): sd\n"},
        {long_name + "ping 1\n", "pong 1\n"},
        {long_result + "ping 2\n", "pong 2\n"},
        {long_line + "ping 3\n", "Error (unknown command): " + std::string(99, 'x') + "\npong 3\n"},
        {"usermove\n", "Error (missing move): usermove\n"},
        {"setboard\nsetboard \n", "telluser Illegal position\ntelluser Illegal position\n"},
        // A number past the range is refused; "st" without a usable number is the console's stop.
        {"time 99999999999999999999\nlevel 99999999999 5 0\nst 1e300\nsd -5\nping 4\n",
         "Error (bad number): time\nError (bad number): level\npong 4\n"},
    };
    for (const auto &r : rows) {
        ProgramRun run = protocol_run("new\nforce\n" + r.input, {"-l"});
        EXPECT_EQ(run.output, r.output) << r.input.substr(0, 80);
        EXPECT_EQ(run.status, 0) << r.input.substr(0, 80);
    }
    // End of input in the middle of a game, with the engine to move next.
    ProgramRun run = protocol_run("new\nhard\ne2e4\n", NO_BOOK);
    EXPECT_EQ(run.status, 0);
}

TEST(FrontendProtocol, ClockLinesAndTheMoveLimit) {
    std::string dir = make_run_directory();
    ProgramRun run =
        protocol_run("new\nlevel 40 5 0\nlevel 0 2:30 0\nlevel 40 0:20 0\ntime 500\ntime 149\ntime 150\n"
                     "otim 1234\ntime 2150\n",
                     {"-l"}, dir);
    EXPECT_EQ(run.output, "");
    std::vector<std::string> want = {
        "LEVEL: 40 moves in 300 seconds (7 sec/move)",
        "LEVEL: 101 moves in 150 seconds (1 sec/move)",
        "LEVEL: 40 moves in 20 seconds (1 sec/move)",
        "MY CLOCK: 20 -> 5",
        "MY CLOCK: 5 -> 1",
        "MY CLOCK: 1 -> 2",
        "YOUR CLOCK: 20 -> 12",
        "MY CLOCK: 2 -> 22",
        // 20 seconds more at half a second a move: a new control of forty moves.
        "MOVE LIMIT: 40 -> 40",
    };
    std::vector<std::string> got;
    for (const std::string &line : log_lines(dir))
        if (line.rfind("LEVEL:", 0) == 0 || line.find("CLOCK:") != std::string::npos ||
            line.rfind("MOVE LIMIT", 0) == 0)
            got.push_back(line);
    EXPECT_EQ(got, want);
}

TEST(FrontendProtocol, SetboardKeepsTheFieldsAndRefusesImpossibleBoards) {
    const struct {
        const char *input, *output;
    } rows[] = {
        {"setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1\nping 1\n", "pong 1\n"},
        {"setboard junk\n", "telluser Illegal position\n"},
        // A refused board leaves the game as it was: the start position's moves stay legal.
        {"setboard 8/8/8/8/8/8/8/8 w - - 0 1\ne2e4\nping 5\n", "telluser Illegal position\npong 5\n"},
        // The side to move could take the king, or a side has two kings.
        {"setboard 4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1\n", "telluser Illegal position\n"},
        {"setboard 8/8/8/8/8/8/8/4K3 b - - 0 1\n", "telluser Illegal position\n"},
        // Castling as the field says: white keeps only its king's side, black only its queen's side.
        {"setboard r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1\ne1c1\ne1g1\ne8g8\ne8c8\n",
         "Illegal move: e1c1\nIllegal move: e8g8\n"},
        // Without the fields, the rooks and kings on their home squares may castle.
        {"setboard r3k2r/8/8/8/8/8/8/R3K2R w\ne1c1\ne8g8\n", ""},
        // En passant on the first move, for either side to move.
        {"setboard rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\nd4e3\nping 2\n", "pong 2\n"},
        {"setboard rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 1\nd5e6\nping 3\n", "pong 3\n"},
        {"setboard rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq - 0 1\nd5e6\n",
         "Illegal move: d5e6\n"},
        // Also when the game before the set-up had black to move.
        {"e2e4\nsetboard rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 1\nd5e6\nping 6\n",
         "pong 6\n"},
        // Taken back, the capture is possible again; one move later it is gone.
        {"setboard rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 1\nd5e6\nundo\nd5e6\nping 4\n",
         "pong 4\n"},
    };
    for (const auto &r : rows) {
        ProgramRun run = protocol_run(std::string("new\nforce\n") + r.input);
        EXPECT_EQ(run.output, r.output) << r.input;
        EXPECT_EQ(run.status, 0) << r.input;
    }
}

TEST(FrontendProtocol, CoordinateMovesUndoAndRemove) {
    const struct {
        const char *input, *output;
    } rows[] = {
        {"e2e4\ne7e5\ng1f3\nb8c6\nf1c4\ng8f6\ne1g1\nping 1\n", "pong 1\n"},
        {"setboard 8/4P3/8/8/8/p7/k7/4K3 w - - 0 1\ne7e8n\nping 2\n", "pong 2\n"},
        {"setboard 8/4P3/8/8/8/8/k7/4K3 w - - 0 1\ne7e8\nping 3\n", "pong 3\n"},
        {"setboard 8/4P3/8/8/8/8/k7/4K3 w - - 0 1\ne7e8k\n", "Illegal move: e7e8k\n"},
        // undo takes one move back, remove two.
        {"e2e4\ne7e5\nundo\ne7e5\nping 4\n", "pong 4\n"},
        {"e2e4\ne7e5\nremove\ne7e5\ne2e4\n", "Illegal move: e7e5\n"},
    };
    for (const auto &r : rows) {
        ProgramRun run = protocol_run(std::string("new\nforce\n") + r.input);
        EXPECT_EQ(run.output, r.output) << r.input;
        EXPECT_EQ(run.status, 0) << r.input;
    }
}

TEST(FrontendProtocol, ResultsAreSentOnceAndOnlyForRealDraws) {
    const struct {
        const char *input, *output;
    } rows[] = {
        {"setboard k7/8/8/1Q6/8/8/8/7K w - - 0 1\nb5b6\nping 1\nping 2\n",
         "1/2-1/2 {stalemate}\npong 1\npong 2\n"},
        // Dead material: one minor piece, or bishops all on one colour.
        {"setboard 8/8/4k3/8/8/4K3/8/5B2 w - - 0 1\nf1e2\nping 1\n", "1/2-1/2 {draw}\npong 1\n"},
        {"setboard 8/8/4k3/3b4/8/4K3/8/5B2 w - - 0 1\nf1e2\nping 1\n", "1/2-1/2 {draw}\npong 1\n"},
        {"setboard 8/8/4k3/8/8/4K3/8/8 b - - 0 1\nping 1\n", "1/2-1/2 {draw}\npong 1\n"},
    };
    for (const auto &r : rows) {
        ProgramRun run = protocol_run(std::string("new\nforce\n") + r.input, NO_BOOK);
        EXPECT_EQ(run.output, r.output) << r.input;
        EXPECT_EQ(run.status, 0) << r.input;
    }
    // The engine, white, mates at once; the result comes once.
    ProgramRun mate = converse("new\nforce\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo\n", "move ");
    EXPECT_EQ(mate.output, "move a1a8\n1-0 {checkmate}\n");
    // Positions that can still be won are played on: the engine moves and claims nothing.
    for (const char *fen : {"8/8/4k3/8/1n6/4K3/8/5N2 w - - 0 1", "8/8/4k3/8/8/4K3/8/b4N2 w - - 0 1",
                            "8/8/4k3/4b3/8/4K3/8/5B2 w - - 0 1"}) {
        ProgramRun run = converse(std::string("new\nforce\nsetboard ") + fen + "\nsd 3\ngo\n", "move ");
        std::vector<std::string> lines = lines_of(run.output);
        ASSERT_EQ(lines.size(), 1u) << fen << "\n" << run.output;
        EXPECT_EQ(lines[0].rfind("move ", 0), 0u) << fen;
    }
}

TEST(FrontendProtocol, ResignationLines) {
    // Down a queen in an ending, with a threshold of three pawns.
    const std::vector<std::string> resigning = {"xboard", "-b", "-r3"};
    ProgramRun black =
        converse("new\nforce\nsetboard 8/8/8/8/8/3k4/8/1Q2K3 b - - 0 1\nsd 3\ngo\n", "move ", resigning);
    std::vector<std::string> lines = lines_of(black.output);
    ASSERT_EQ(lines.size(), 2u) << black.output;
    EXPECT_EQ(lines[0].rfind("move ", 0), 0u);
    EXPECT_EQ(lines[1], "1-0 {black resigns}");
    ProgramRun white =
        converse("new\nforce\nsetboard 1q2k3/8/3K4/8/8/8/8/8 w - - 0 1\nsd 3\ngo\n", "move ", resigning);
    lines = lines_of(white.output);
    ASSERT_EQ(lines.size(), 2u) << white.output;
    EXPECT_EQ(lines[1], "0-1 {white resigns}");
}

TEST(FrontendProtocol, TheEngineTakesTheRightSide) {
    // new and a white move: the engine answers as black; new and go: it plays white.
    const struct {
        const char *input, *until;
        std::regex reply;
    } rows[] = {
        {"new\nsd 2\ne2e4\n", "move ", std::regex(R"(^move [a-h][78][a-h][56]\n$|^move [bg]8[a-h]6\n$)")},
        {"new\nsd 2\ngo\n", "move ", std::regex(R"(^move [a-h]2[a-h][34]\n$|^move [bg]1[a-h]3\n$)")},
        // force: the engine only follows; go plays the side to move (white after two plies).
        {"new\nforce\ne2e4\ne7e5\nd2d4\nsd 2\nping 1\n", "pong", std::regex(R"(^pong 1\n$)")},
        {"new\nforce\ne2e4\ne7e5\nsd 2\ngo\n", "move ", std::regex(R"(^move [a-h][1-4][a-h][1-8]\n$)")},
        // result ends the engine's part: no move follows a later user move.
        {"new\nresult 1-0 {White resigns}\ne2e4\nping 2\n", "pong", std::regex(R"(^pong 2\n$)")},
    };
    for (const auto &r : rows) {
        ProgramRun run = converse(r.input, r.until);
        EXPECT_TRUE(std::regex_match(run.output, r.reply)) << r.input << "\n" << run.output;
        EXPECT_EQ(run.status, 0);
    }
}

TEST(FrontendProtocol, ThinkingLinesAndMateScores) {
    // Depth 4 at most; every line in the protocol form.
    ProgramRun run = converse("new\neasy\npost\nsd 4\ngo\n", "move ");
    std::vector<std::string> lines = lines_of(run.output);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back().rfind("move ", 0), 0u);
    int deepest = 0;
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        EXPECT_TRUE(thinking_line(lines[i])) << lines[i];
        deepest = std::max(deepest, std::stoi(lines[i]));
    }
    EXPECT_EQ(deepest, 4);
    // A mate in one (28732) is shown as GUIs read it: 100001.
    run = converse("new\nforce\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\npost\nsd 3\ngo\n", "move ");
    EXPECT_NE(run.output.find(" 100001 "), std::string::npos) << run.output;
    // Being mated: -100000 less the moves to the mate.
    run = converse("new\nforce\nsetboard 8/8/8/8/8/6k1/P4q2/7K w - - 0 1\npost\nsd 4\ngo\n", "move ");
    EXPECT_TRUE(std::regex_search(run.output, std::regex(R"((^|\n)\d+ -1000\d\d )"))) << run.output;
}

TEST(FrontendProtocol, SeveralLinesInOneWriteAreAllActedOn) {
    EngineProcess e;
    ASSERT_TRUE(start_process(e, {"xboard", "-b"}));
    send_line(e, "new\nforce\ne2e4\ne7e5\nsd 2\ngo\nping 5"); // one write
    std::string line;
    // The ping may be read while the engine thinks: both answers come, in either order.
    std::string first, second;
    ASSERT_TRUE(read_line(e, first, 10000));
    ASSERT_TRUE(read_line(e, second, 10000));
    if (first == "pong 5") std::swap(first, second);
    EXPECT_TRUE(std::regex_match(first, std::regex(R"(^move [a-h][1-4][a-h][1-8]$)"))) << first;
    EXPECT_EQ(second, "pong 5");
    EXPECT_EQ(stop_process(e), 0);
}

TEST(FrontendProtocol, PingIsAnsweredWhileThinkingAndPondering) {
    EngineProcess e;
    ASSERT_TRUE(start_process(e, {"xboard", "-b"}));
    send_line(e, "new\nhard\nst 2\ne2e4");
    usleep(300000);
    auto asked = std::chrono::steady_clock::now();
    send_line(e, "ping 7");
    std::string line;
    ASSERT_TRUE(read_line(e, line, 1000 + ANSWER_SLACK_MS));
    EXPECT_EQ(line, "pong 7"); // while thinking, at once
    EXPECT_LT(ms_since(asked), 500 + ANSWER_SLACK_MS);
    ASSERT_TRUE(read_until(e, "move ", line, 5000));
    long thought = ms_since(asked) + 300;
    EXPECT_GT(thought, 1500); // st 2: about two seconds, not cut short by the ping
    EXPECT_LT(thought, 2600 + ANSWER_SLACK_MS);
    // Now it ponders on the reply it expects.
    usleep(300000);
    asked = std::chrono::steady_clock::now();
    send_line(e, "ping 8");
    ASSERT_TRUE(read_line(e, line, 1000 + ANSWER_SLACK_MS));
    EXPECT_EQ(line, "pong 8");
    EXPECT_LT(ms_since(asked), 500 + ANSWER_SLACK_MS);
    // "?" while pondering is ignored: no move comes.
    send_line(e, "?");
    EXPECT_FALSE(read_line(e, line, 700)) << line;
    // hint names the move the engine ponders on.
    send_line(e, "hint");
    ASSERT_TRUE(read_line(e, line, 1000 + ANSWER_SLACK_MS));
    EXPECT_EQ(line.rfind("Hint: ", 0), 0u) << line;
    EXPECT_EQ(stop_process(e), 0);
}

TEST(FrontendProtocol, MoveNowAndFixedTimes) {
    EngineProcess e;
    ASSERT_TRUE(start_process(e, {"xboard", "-b"}));
    // "?" while the engine thinks on its own move: it moves at once.
    send_line(e, "new\nst 30\ngo");
    usleep(500000);
    auto asked = std::chrono::steady_clock::now();
    send_line(e, "?");
    std::string line;
    ASSERT_TRUE(read_until(e, "move ", line, 3000 + ANSWER_SLACK_MS));
    EXPECT_LT(ms_since(asked), 1000 + ANSWER_SLACK_MS);
    // st 3 answers in about three seconds.
    send_line(e, "new\nst 3\neasy\ngo");
    asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(read_until(e, "move ", line, 6000 + ANSWER_SLACK_MS));
    EXPECT_GT(ms_since(asked), 2500);
    EXPECT_LT(ms_since(asked), 3400 + ANSWER_SLACK_MS); // a loaded machine answers a little late
    // st 0.5: half a second.
    send_line(e, "new\nst 0.5\ngo");
    asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(read_until(e, "move ", line, 3000 + ANSWER_SLACK_MS));
    EXPECT_GT(ms_since(asked), 350);
    EXPECT_LT(ms_since(asked), 700 + ANSWER_SLACK_MS);
    EXPECT_EQ(stop_process(e), 0);
}

TEST(FrontendProtocol, AnalysisFollowsTheBoardAndNeverMoves) {
    EngineProcess e;
    ASSERT_TRUE(start_process(e, {"xboard", "-b"}));
    send_line(e, "new\nforce\npost\nanalyze");
    std::string line;
    std::vector<std::string> seen;
    // Thinking lines for white, the side to move.
    ASSERT_TRUE(read_until(e, "3 ", line, 5000, &seen));
    EXPECT_TRUE(thinking_line(line)) << line;
    EXPECT_TRUE(std::regex_search(line, std::regex(R"( [a-h][12][a-h][1-4])"))) << line;
    // A move during analysis: the analysis goes on for black.
    send_line(e, "e2e4\nping 1");
    bool pong = false, black = false;
    static const std::regex black_line(R"(^\d+ -?\d+ \d+ \d+ (\d\d:)? [a-h][78][a-h][5-8].*)");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(pong && black) && std::chrono::steady_clock::now() < deadline && read_line(e, line, 5000)) {
        seen.push_back(line);
        if (line == "pong 1") pong = true;
        if (std::regex_match(line, black_line)) black = true;
    }
    EXPECT_TRUE(pong);
    EXPECT_TRUE(black);
    // exit ends it; nothing more comes, and the engine never played a move.
    send_line(e, "exit\nping 2");
    ASSERT_TRUE(read_until(e, "pong 2", line, 5000, &seen));
    EXPECT_FALSE(read_line(e, line, 800)) << line;
    for (const std::string &l : seen)
        EXPECT_EQ(l.rfind("move", 0), std::string::npos) << l;
    EXPECT_EQ(stop_process(e), 0);
}

TEST(FrontendProtocol, QuitEndsAtOnceAndInterruptsAreIgnored) {
    for (const char *setting : {"easy\nst 30\ngo", "hard\nst 1\ne2e4"}) {
        EngineProcess e;
        ASSERT_TRUE(start_process(e, {"xboard", "-b", "-l", "-s"}));
        send_line(e, std::string("new\n") + setting);
        usleep(1500000); // thinking, or pondering after its move
        kill(e.pid, SIGINT);
        send_line(e, "ping 3");
        std::string line;
        ASSERT_TRUE(read_until(e, "pong 3", line, 3000)) << setting;
        auto asked = std::chrono::steady_clock::now();
        send_line(e, "quit");
        EXPECT_EQ(wait_for_exit(e, 2000 + ANSWER_SLACK_MS), 0) << setting;
        EXPECT_LT(ms_since(asked), 1000 + ANSWER_SLACK_MS);
        EXPECT_NE(read_file(e.dir + "/zornet.log").find("quit"), std::string::npos);
        // The game as it stood, not a line of the interrupted search, went to the PGN file.
        std::string pgn = read_file(e.dir + "/ZORNET 2016.PGN");
        EXPECT_NE(pgn.find("[Event "), std::string::npos) << setting;
        if (std::string(setting).find("e2e4") != std::string::npos) {
            EXPECT_TRUE(std::regex_search(pgn, std::regex(R"(1\. e4 [a-zA-Z][a-h1-8x+=]+ \*)"))) << pgn;
        }
    }
    // Without a search: the moves so far, appended.
    std::string dir = make_run_directory();
    protocol_run("new\nforce\ne2e4\ne7e5\nquit\n", {"-s"}, dir);
    protocol_run("new\nforce\nd2d4\nquit\n", {"-s"}, dir);
    std::string pgn = read_file(dir + "/ZORNET 2016.PGN");
    EXPECT_NE(pgn.find("1. e4 e5 *"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("1. d4 *"), std::string::npos) << pgn;
}

// ---- What a GUI sends must not part its board from the engine's ---------------

TEST(FrontendProtocol, AMoveWordIsReadWhole) {
    // After 1. e4 d5 only exd5 ends on d5; a word with more in it names no move, and a word
    // with a byte outside printable ASCII is no move at all (it is echoed with '?' for it).
    const struct {
        std::string input, output;
    } rows[] = {
        {"d5h8\n", "Illegal move: d5h8\n"},
        {"d5x\n", "Illegal move: d5x\n"},
        {"d5zz\n", "Illegal move: d5zz\n"},
        {"d5-h8\n", "Illegal move: d5-h8\n"},
        {"d5f3\n", "Illegal move: d5f3\n"},
        {"foo\x01"
         "b4\n",
         "Error (unknown command): foo?b4\n"},
        {"\xff"
         "b4\n",
         "Error (unknown command): ?b4\n"},
        {"\x93\x12"
         "b4\x88"
         "d5\n",
         "Error (unknown command): ??b4?d5\n"},
    };
    for (const auto &r : rows) {
        // The capture is still there to be played: nothing took it.
        ProgramRun run = protocol_run("new\nforce\ne2e4\nd7d5\n" + r.input + "exd5\nping 1\n");
        EXPECT_EQ(run.output, r.output + "pong 1\n") << r.input;
    }
    // The console refuses such a word too: the position stays that after 1. e4 d5.
    std::string after = run_piped({"-b"}, "e4\nd5\nEV\n").output;
    ASSERT_NE(after.find(':'), std::string::npos) << after;
    EXPECT_EQ(run_piped({"-b"}, "e4\nd5\nd5-e4\nd5h8\nEV\n").output, after);
}

TEST(FrontendProtocol, SetboardNeverStartsASearch) {
    // Black to move after "new": setboard alone waits; "go" then plays black's move, once.
    EngineProcess e;
    ASSERT_TRUE(start_process(e, {"xboard", "-b"}));
    send_line(e, "new\nsetboard rnbqkb1r/pppppppp/5n2/8/4P3/7P/PPPP1PP1/RNBQKBNR b KQkq - 0 2\nping 1");
    std::string line;
    std::vector<std::string> seen;
    ASSERT_TRUE(read_until(e, "pong 1", line, 5000, &seen));
    EXPECT_TRUE(seen.empty()) << seen[0];
    send_line(e, "time 398\notim 291\ngo");
    ASSERT_TRUE(read_until(e, "move ", line, 10000));
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(^move [a-h][5-8][a-h][1-8]$)"))) << line;
    // The engine now waits for white's move: nothing more comes.
    send_line(e, "ping 2");
    seen.clear();
    ASSERT_TRUE(read_until(e, "pong 2", line, 5000, &seen));
    EXPECT_FALSE(read_line(e, line, 1500)) << line;
    EXPECT_TRUE(seen.empty()) << seen[0];
    EXPECT_EQ(stop_process(e), 0);
}

TEST(FrontendProtocol, NoMoveAfterTheResultUntilANewGame) {
    EngineProcess e;
    ASSERT_TRUE(start_process(e, {"xboard", "-b"}));
    send_line(e, "new\nsd 2\ne2e4");
    std::string line;
    ASSERT_TRUE(read_until(e, "move ", line, 10000));
    // After the result: a move is taken without a reply, and "go" plays nothing.
    send_line(e, "result 1-0 {x}\nd2d4\ngo\nping 1");
    std::vector<std::string> seen;
    ASSERT_TRUE(read_until(e, "pong 1", line, 5000, &seen));
    EXPECT_FALSE(read_line(e, line, 1000)) << line;
    EXPECT_TRUE(seen.empty()) << seen[0];
    // A new game starts the engine again.
    send_line(e, "new\nsd 2\ngo");
    ASSERT_TRUE(read_until(e, "move ", line, 10000));
    EXPECT_EQ(stop_process(e), 0);
}

TEST(FrontendProtocol, TheGuiClocksAreTheEnginesWhicheverSideItPlays) {
    // Each row: what the GUI sends (the engine has "time"), the longest answer allowed.  "new"
    // gives the engine black until "go" gives it white; one move a control refills no clock
    // the GUI has just set.
    const struct {
        const char *input;
        long within_ms;
    } rows[] = {
        {"new\nlevel 0 5 0\ntime 1000\notim 30000\ngo", 1500}, // ten seconds, not five minutes
        {"new\nlevel 1 0:05 0\ntime 100\notim 500\ngo", 1000}, // one second, not five
        {"new\nlevel 1 0:05 0\ntime 100\notim 500\ne2e4", 1000},
    };
    for (const auto &r : rows) {
        EngineProcess e;
        ASSERT_TRUE(start_process(e, {"xboard", "-b", "-h1"}));
        send_line(e, "ping 0");
        std::string line;
        ASSERT_TRUE(read_until(e, "pong 0", line, 5000)); // the start-up is over
        auto asked = std::chrono::steady_clock::now();
        send_line(e, r.input);
        ASSERT_TRUE(read_until(e, "move ", line, 10000)) << r.input;
        EXPECT_LT(ms_since(asked), r.within_ms + ANSWER_SLACK_MS) << r.input;
        EXPECT_EQ(stop_process(e), 0);
    }
    // At the console: black's clock of one second, set before YM, holds under ML 1.
    EngineProcess c;
    ASSERT_TRUE(start_process(c, {"-b", "-h1"}));
    send_line(c, "TL 5\nML 1\ne2-e4\nBT 1");
    usleep(200000);
    auto asked = std::chrono::steady_clock::now();
    send_line(c, "YM");
    std::string line;
    ASSERT_TRUE(read_until(c, "e7-", line, 10000) || line.size() > 0);
    EXPECT_LT(ms_since(asked), 1000 + ANSWER_SLACK_MS);
    EXPECT_EQ(stop_process(c), 0);
}

TEST(FrontendProtocol, ThinkingLinesAreLegalAndWrittenOnce) {
    // A search after a search of another position, a promotion in the variation, pondering
    // and analysis: every variation shown plays from the position searched, promotions with
    // their piece, and no line comes twice in a row.
    const char *first = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    const char *promotion = "8/P6k/8/8/8/8/6K1/8 w - - 0 1";
    EngineProcess e;
    ASSERT_TRUE(start_process(e, {"xboard", "-b"}));
    std::vector<std::string> lines;
    std::string line, bad;
    for (const char *fen : {first, promotion}) {
        send_line(e, std::string("new\nforce\neasy\npost\nsetboard ") + fen + "\nsd 5\ngo");
        lines.clear();
        ASSERT_TRUE(read_until(e, "move ", line, 20000, &lines)) << fen;
        std::string previous;
        bool promoted = false;
        for (const std::string &l : lines) {
            ASSERT_TRUE(thinking_line(l)) << l;
            EXPECT_NE(l, previous) << "written twice: " << l;
            previous = l;
            std::vector<std::string> moves = variation_of(l);
            EXPECT_TRUE(legal_variation(fen, moves, bad)) << fen << ": " << l << " (" << bad << ")";
            if (!moves.empty() && moves[0] == "a7a8q") promoted = true;
        }
        if (fen == promotion) {
            EXPECT_TRUE(promoted) << "no line starts with a7a8q";
        }
    }
    // Pondering after a7a8q: the lines name the predicted reply, and the variation plays after it.
    send_line(e, std::string("new\nforce\nhard\npost\nsetboard ") + promotion + "\nsd 4\ngo");
    ASSERT_TRUE(read_until(e, "move ", line, 20000));
    std::string played = line.substr(5); // "a7a8=Q": the coordinates and the piece
    if (played.size() == 6 && played[4] == '=') played = played.substr(0, 4) + (char)tolower(played[5]);
    lines.clear();
    while (read_line(e, line, 1000))
        lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    for (const std::string &l : lines) {
        std::smatch predicted;
        ASSERT_TRUE(std::regex_search(l, predicted, std::regex(R"(\(([a-h][1-8][a-h][1-8][nbrq]?)\))"))) << l;
        std::vector<std::string> moves = {played, predicted[1]};
        for (const std::string &m : variation_of(l.substr(predicted.position(0) + predicted.length(0))))
            moves.push_back(m);
        EXPECT_TRUE(legal_variation(promotion, moves, bad)) << l << " (" << bad << ")";
    }
    // Analysis of the promotion position: its lines too.
    send_line(e, "easy\nnew\nforce\npost\nsetboard " + std::string(promotion) + "\nanalyze");
    lines.clear();
    ASSERT_TRUE(read_until(e, "6 ", line, 20000, &lines));
    lines.push_back(line);
    for (const std::string &l : lines)
        if (l.find('(') == std::string::npos) { // a line of the ponder search that ended
            EXPECT_TRUE(legal_variation(promotion, variation_of(l), bad)) << l << " (" << bad << ")";
        }
    send_line(e, "exit");
    EXPECT_EQ(stop_process(e), 0);
}

TEST(FrontendProtocol, OneFeatureLineAndAQuitThatSavesAndEndsAtOnce) {
    // "xnew" and the "protover" after it are one announcement.
    EXPECT_EQ(run_piped({}, "xnew\nprotover 2\nping 1\n").output, FEATURES + "pong 1\n");
    // A SIGTERM right after "quit" cannot cut the -s save short.
    for (int trial = 0; trial < 5; trial++) {
        EngineProcess e;
        ASSERT_TRUE(start_process(e, {"xboard", "-b", "-s"}));
        send_line(e, "new\nforce\ne2e4\ne7e5\nping 1");
        std::string line;
        ASSERT_TRUE(read_until(e, "pong 1", line, 5000));
        send_line(e, "quit");
        kill(e.pid, SIGTERM);
        EXPECT_EQ(wait_for_exit(e, 5000), 0) << trial;
        EXPECT_NE(read_file(e.dir + "/ZORNET 2016.PGN").find("1. e4 e5 *"), std::string::npos) << trial;
    }
    // A SIGTERM alone still ends the engine.
    EngineProcess e;
    ASSERT_TRUE(start_process(e, {"xboard", "-b", "-s"}));
    send_line(e, "new\nforce\ne2e4\nping 1");
    std::string line;
    ASSERT_TRUE(read_until(e, "pong 1", line, 5000));
    kill(e.pid, SIGTERM);
    EXPECT_NE(wait_for_exit(e, 5000), -2);
}

TEST(FrontendProtocol, ARepetitionOfTheStartIsClaimedOnItsThirdOccurrence) {
    const struct {
        const char *input, *output;
    } rows[] = {
        {"Nf3\nNf6\nNg1\nNg8\nNf3\nNf6\nNg1\nping 1\n", "pong 1\n"},
        {"Nf3\nNf6\nNg1\nNg8\nNf3\nNf6\nNg1\nNg8\nping 1\n", "1/2-1/2 {draw}\npong 1\n"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(protocol_run(std::string("new\nforce\n") + r.input).output, r.output) << r.input;
}

// ---- Options a GUI sets, and what it reads ------------------------------------------

TEST(FrontendProtocol, OptionsFromTheGuisDialog) {
    // Resign at three pawns down: the engine, a queen down, resigns with its move.
    ProgramRun black = converse(
        "new\nforce\noption Resign=3\nsetboard 8/8/8/8/8/3k4/8/1Q2K3 b - - 0 1\nsd 3\ngo\n", "move ");
    EXPECT_NE(black.output.find("\n1-0 {black resigns}\n"), std::string::npos) << black.output;
    // 0 is never: the same position is played on.
    ProgramRun never =
        converse("new\nforce\noption Resign=0\nsetboard 8/8/8/8/8/3k4/8/1Q2K3 b - - 0 1\nsd 3\ngo\n", "move ",
                 {"xboard", "-b", "-r3"});
    EXPECT_EQ(never.output.find("resigns"), std::string::npos) << never.output;
    // memory sizes the table as HT does; a button and a check box; an unknown option is logged.
    std::string dir = make_run_directory();
    ProgramRun run =
        protocol_run("memory 64\noption Clear Hash\noption Book=0\noption Foo=3\nping 1\n", {"-l"}, dir);
    EXPECT_EQ(run.output, "pong 1\n");
    std::vector<std::string> log = log_lines(dir);
    EXPECT_NE(std::find(log.begin(), log.end(), "HASH SIZE: 64"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "OPTION IGNORED: Foo"), log.end());
    // Book=0 plays without the book: the first move is searched, so thinking lines come.
    ProgramRun searched = converse("new\noption Book=0\npost\nsd 2\ngo\n", "move ", {"xboard"});
    EXPECT_TRUE(thinking_line(lines_of(searched.output)[0])) << searched.output;
}

TEST(FrontendProtocol, StatusDuringAnalysisAndTimesInHundredths) {
    EngineProcess e;
    ASSERT_TRUE(start_process(e, {"xboard", "-b"}));
    // "." gets one stat01 line while analysing, nothing otherwise.
    send_line(e, "new\nforce\n.\nping 1");
    std::string line;
    std::vector<std::string> seen;
    ASSERT_TRUE(read_until(e, "pong 1", line, 5000, &seen));
    EXPECT_TRUE(seen.empty()) << seen[0];
    send_line(e, "post\nanalyze");
    ASSERT_TRUE(read_until(e, "4 ", line, 10000));
    send_line(e, ".");
    ASSERT_TRUE(read_until(e, "stat01: ", line, 5000)) << line;
    static const std::regex stat(R"(^stat01: \d+ \d+ \d+ \d+ (\d+) [a-h][1-8][a-h][1-8][nbrq]?$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, stat)) << line;
    EXPECT_EQ(std::stoi(m[1]), 20); // white's moves at the start
    send_line(e, "exit\nping 2");
    ASSERT_TRUE(read_until(e, "pong 2", line, 5000));
    // A two-second search: the time of its lines in hundredths, not whole seconds.
    send_line(e, "new\npost\nst 2\ngo");
    seen.clear();
    ASSERT_TRUE(read_until(e, "move ", line, 10000, &seen));
    bool fraction = false;
    for (const std::string &l : seen) {
        ASSERT_TRUE(thinking_line(l)) << l;
        std::istringstream words(l);
        long depth, score, hundredths;
        words >> depth >> score >> hundredths;
        if (hundredths % 100 != 0) fraction = true;
    }
    EXPECT_TRUE(fraction) << "every line at a whole second";
    EXPECT_EQ(stop_process(e), 0);
}

TEST(FrontendProtocol, TwoLinesInAnalysisWithTheMultiPvOption) {
    EngineProcess e;
    ASSERT_TRUE(start_process(e, {"xboard", "-b"}));
    send_line(e, "new\nforce\npost\noption MultiPV=2\nanalyze");
    std::string line;
    std::vector<std::string> seen;
    ASSERT_TRUE(read_until(e, "5 ", line, 20000, &seen));
    // Each complete iteration: lines 01 and 02, distinct first moves, the better one first.
    std::map<int, std::vector<std::string>> by_depth;
    for (const std::string &l : seen) {
        ASSERT_TRUE(thinking_line(l)) << l;
        by_depth[std::stoi(l)].push_back(l);
    }
    for (int depth = 3; depth <= 4; depth++) {
        const std::vector<std::string> &lines = by_depth[depth];
        ASSERT_EQ(lines.size(), 2u) << depth;
        EXPECT_NE(lines[0].find(" 01: "), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find(" 02: "), std::string::npos) << lines[1];
        EXPECT_NE(variation_of(lines[0])[0], variation_of(lines[1])[0]);
        std::istringstream a(lines[0]), b(lines[1]);
        int d, first, second;
        a >> d >> first;
        b >> d >> second;
        EXPECT_GE(first, second);
        std::string bad;
        EXPECT_TRUE(legal_variation("startpos", variation_of(lines[1]), bad))
            << lines[1] << " (" << bad << ")";
    }
    send_line(e, "exit");
    EXPECT_EQ(stop_process(e), 0);
}
