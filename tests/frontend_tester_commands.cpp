// The command line through the real programs: the tester commands (bench, perft, epd)
// of zornet and their wrappers zornet-bench and zornet-perft, --help, --version, the
// warning for an unknown option letter, and the refusal of junk arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/version.h"
#include "tests/position_support.h"
#include "tests/process.h"
#include "tests/test_files.h"

namespace {

// Returns the lines of a text.
std::vector<std::string> lines_of(const std::string &text) {
    // A final newline adds no empty entry: "a\nb\n" gives two lines and an empty text gives none.
    // The tests can therefore check exact line counts, and must know the result is not empty
    // before they call front() or back().
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Writes a file in a directory and returns the directory.
std::string directory_with(const std::string &name, const std::string &text) {
    std::string dir = make_run_directory();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file. A program started later in the directory then finds the whole text.
    std::ofstream(dir + "/" + name) << text;
    return dir;
}

} // namespace

// Both programs search at the same depth, and their last lines must match word for word. The lines
// before it are not compared between the two, because figures such as nps depend on the time
// taken.
TEST(TesterCommands, BenchGivesTheToolsSignatureAndTheFrameworkLine) {
    ProgramRun engine = run_piped({"bench", "5"}, "");
    ProgramRun tool = run_program(ZORNET_BENCH_BINARY, {"-d", "5"}, "");
    ASSERT_EQ(engine.status, 0) << engine.errors;
    ASSERT_EQ(tool.status, 0) << tool.errors;
    std::vector<std::string> e = lines_of(engine.output), t = lines_of(tool.output);
    // The size is asserted, not just expected, because the checks below index back from the end,
    // as far as e.size() - 3.
    ASSERT_EQ(e.size(), 33u) << engine.output; // 30 positions, the total, the framework line, the signature
    ASSERT_EQ(t.size(), e.size()) << tool.output;
    EXPECT_EQ(e.back(), t.back());
    long long signature = 0, nodes = 0, nps = 0;
    ASSERT_EQ(sscanf(e.back().c_str(), "Bench: %lld", &signature), 1) << e.back();
    // "N nodes N nps" before the signature, as OpenBench-style workers read it.
    char tail[8] = "";
    // The result counts conversions, so 2 means both numbers were read and no further word
    // followed "nps". An extra word would land in tail and make it 3. The width 7 leaves room in
    // the eight bytes for the terminating zero.
    ASSERT_EQ(sscanf(e[e.size() - 2].c_str(), "%lld nodes %lld nps%7s", &nodes, &nps, tail), 2)
        << e[e.size() - 2];
    // The signature is the total node count, so the two lines must carry the same number.
    EXPECT_EQ(nodes, signature);
    EXPECT_GT(nps, 0);
    // rfind with position 0 can match at the very start alone, so a result of 0 means "starts
    // with". The rest of the line is left open.
    EXPECT_EQ(e[e.size() - 3].rfind("Total: 30 positions, depth 5, nodes ", 0), 0u) << e[e.size() - 3];
    EXPECT_EQ(engine.errors, "");
}

TEST(TesterCommands, PerftCountsOfTheSuiteThroughBothPrograms) {
    const std::vector<PerftCase> suite = read_perft_suite(4);
    // Without this stop an empty suite would skip the loop and the test would pass having checked
    // nothing.
    ASSERT_EQ(suite.size(), 4u) << "perft.epd not found";
    for (const PerftCase &p : suite)
        for (int depth = 1; depth <= 3; depth++) {
            // counts starts at depth 1, so depth 3 reads counts[2]. The wanted text is the number
            // and one newline, so anything else on standard output fails the comparison.
            std::string wanted = std::to_string(p.counts[depth - 1]) + "\n";
            ProgramRun engine = run_piped({"perft", p.fen, std::to_string(depth)}, "");
            ProgramRun tool = run_program(ZORNET_PERFT_BINARY, {p.fen, std::to_string(depth)}, "");
            EXPECT_EQ(engine.status, 0) << p.fen;
            EXPECT_EQ(engine.output, wanted) << p.fen << " depth " << depth;
            EXPECT_EQ(tool.output, wanted) << p.fen << " depth " << depth;
        }
}

TEST(TesterCommands, PerftReadsTheFenFieldsAndDividesInCoordinates) {
    const struct {
        // The arguments as they follow the word "perft", which the loop puts in front. The FEN
        // stays one argument, spaces included.
        std::vector<std::string> args;
        // For example "g1h3: 20" at depth 2 says that Black has 20 replies after that move.
        // Without "divide" the line is the bare total.
        std::string line; // a whole line of the output
    } cases[] = {
        {{"startpos", "2", "divide"}, "g1h3: 20"},
        {{"startpos", "0"}, "1"},
        // Castling as the king's move, in list order with the captures first.
        {{"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "2", "divide"}, "e1g1: 43"},
        {{"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "2", "divide"}, "e1c1: 43"},
        {{"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "2", "divide"}, "d5d6: 41"},
        // Promotions carry their letter.
        {{"8/4P1k1/8/8/8/8/8/K7 w - - 0 1", "1", "divide"}, "e7e8q: 1"},
        {{"8/4P1k1/8/8/8/8/8/K7 w - - 0 1", "1", "divide"}, "e7e8n: 1"},
        // Black to move: white passes first, then black's 20 moves and white's replies.
        {{"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "2"}, "600"},
        // A castling right the field lacks is no move, though king and rooks stand at home.
        {{"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "2"}, "568"},
        {{"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", "2"}, "482"},
        {{"r3k2r/8/8/8/8/8/8/R3K2R w", "2"}, "568"},
        // The en-passant field makes d4xe3 possible.
        {{"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "1", "divide"}, "d4e3: 1"},
        {{"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "1"}, "30"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        // c is const, so the command word goes into a copy of its arguments.
        args.insert(args.begin(), "perft");
        ProgramRun run = run_piped(args, "");
        EXPECT_EQ(run.status, 0) << c.args[0];
        std::vector<std::string> lines = lines_of(run.output);
        // Whole lines are compared, not parts of the text, so a wanted "1" is not satisfied by a
        // line such as "e7e8q: 1".
        bool found = std::find(lines.begin(), lines.end(), c.line) != lines.end();
        EXPECT_TRUE(found) << c.args[0] << " " << c.args[1] << ": no line " << c.line << " in\n"
                           << run.output;
    }
    // Kiwipete's divide: a line per legal move in list order, then the total.
    ProgramRun run =
        run_program(ZORNET_PERFT_BINARY,
                    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w", "2", "divide"}, "");
    std::vector<std::string> lines = lines_of(run.output);
    // 48 moves and the total make 49 lines. The FEN here stops after the side to move, and the 48
    // include both castlings: a missing castling field grants the rights that a "-" would deny.
    ASSERT_EQ(lines.size(), 49u) << run.output;
    EXPECT_EQ(lines.front(), "e2a6: 36");
    EXPECT_EQ(lines.back(), "2039");
    // The summary with the node count goes to standard error, which keeps standard output to the
    // moves and the total.
    EXPECT_NE(run.errors.find("2039 nodes in "), std::string::npos) << run.errors;
}

TEST(TesterCommands, EpdSuiteSolvesTheMatesButNotTheDeepStudy) {
    // Two mates in one, and WAC.002's rook sacrifice, which needs a far deeper search than
    // a third of a second gives (at ten seconds the engine still plays Rb6).
    const std::string suite = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Rd8#; id \"back rank\";\n"
                              "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#; id "
                              "\"scholar\";\n"
                              "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - bm Rxb2; id \"WAC.002\";\n";
    std::string dir = directory_with("three.epd", suite);
    // The same expectations hold for one job and for three, so the results must come out in file
    // order whichever position is finished first.
    for (const char *jobs : {"1", "3"}) {
        ProgramRun run = run_program(ZORNET_BINARY, {"epd", "three.epd", "0.3", "--jobs", jobs}, "", dir);
        EXPECT_EQ(run.status, 0) << run.errors;
        std::vector<std::string> lines = lines_of(run.output);
        ASSERT_EQ(lines.size(), 4u) << run.output;
        // The compared part ends at "solved at " because what follows varies from run to run. The
        // found move is printed without its mate sign and still counts as the wanted Rd8#.
        EXPECT_EQ(lines[0].rfind("back rank  found Rd8  wanted bm Rd8#  solved at ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("scholar  found Qxf7  wanted bm Qxf7#  solved at ", 0), 0u) << lines[1];
        // The move found here is left open, since it may change with the speed of the machine.
        // What the test fixes is that it is not the wanted one.
        EXPECT_EQ(lines[2].rfind("WAC.002  found ", 0), 0u) << lines[2];
        EXPECT_NE(lines[2].find("  wanted bm Rxb2  not solved"), std::string::npos) << lines[2];
        EXPECT_EQ(lines[3], "solved 2/3") << "jobs " << jobs;
    }
}

TEST(TesterCommands, EpdSuiteReportsWhatItCannotRead) {
    const std::string suite =
        "# a comment, and a blank line after it\n"
        "\n"
        "8/8/8 w - - bm e4; id \"short board\";\n"
        "4k3/8/8/8/8/8/8/4K3 w - - bm Qh5; id \"no queen\";\n"
        "4k3/8/8/8/8/8/8/4K3 w - - id \"nothing wanted\";\n"
        "4k3/8/8/8/8/8/8/K3k3 w - - bm Kb1;\n"
        // The queen check that loses the queen is avoided; two counters before the operations.
        "r5k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1 am Qd8+; id \"a;b\";\n";
    std::string dir = directory_with("odd.epd", suite);
    ProgramRun run = run_program(ZORNET_BINARY, {"epd", "odd.epd", "0.05"}, "", dir);
    // Positions that cannot be read do not make the run fail: each gets its own line and the exit
    // status stays 0.
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> lines = lines_of(run.output);
    // The comment and the blank line give no output, so seven lines of input leave five positions
    // and the closing score.
    ASSERT_EQ(lines.size(), 6u) << run.output;
    EXPECT_EQ(lines[0], "short board  not read: no EPD position (placement, side, castling, en passant)");
    EXPECT_EQ(lines[1], "no queen  not read: Qh5 names no legal move");
    EXPECT_EQ(lines[2], "nothing wanted  not read: no bm or am");
    EXPECT_EQ(lines[3], "line 6  not read: not a playable position");
    // The semicolon inside the quotes belongs to the id and does not end the operation.
    EXPECT_EQ(lines[4].rfind("a;b  found ", 0), 0u) << lines[4];
    EXPECT_NE(lines[4].find("  wanted am Qd8+  solved at "), std::string::npos) << lines[4];
    // The four unread positions stay in the total, so the score is 1/5 and not 1/1.
    EXPECT_EQ(lines[5], "solved 1/5");
}

TEST(TesterCommands, HelpAndVersion) {
    ProgramRun help = run_piped({"--help"}, "");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.errors, "");
    for (const char *word :
         {"usage: zornet [xboard|winboard|uci]", "-b ", "-cFILE", "-eELO", "-hSIZE", "-l[FILE]", "-nNAME",
          "-r[N]", "-s ", "bench [DEPTH]", "perft FEN|startpos DEPTH [divide]",
          "epd FILE [SECONDS] [--jobs N]", "--version"})
        EXPECT_NE(help.output.find(word), std::string::npos) << word;
    // Each of these spellings must give exactly the text of --help, also when a mode word comes
    // before it.
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"-?"}, {"/?"}, {"xboard", "--help"}}) {
        ProgramRun run = run_piped(args, "");
        EXPECT_EQ(run.status, 0) << args[0];
        EXPECT_EQ(run.output, help.output) << args[0];
    }
    ProgramRun version = run_piped({"--version"}, "");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("ZORNET ") + ZORNET_VERSION + "\n");
}

TEST(TesterCommands, AnUnknownOptionLetterIsIgnoredWithAWarningOnStandardError) {
    const struct {
        // The second list must be the first with its unknown options taken out, because the number
        // of warnings is worked out from the two sizes.
        std::vector<std::string> with, without;
        std::string input;
    } cases[] = {
        {{"-x", "xboard"}, {"xboard"}, "protover 2\nping 7\nquit\n"},
        {{"xboard", "/Q7", "--frobnicate"}, {"xboard"}, "protover 2\nping 7\nquit\n"},
        {{"-x"}, {}, "bd\nex\n"},
    };
    for (const auto &c : cases) {
        ProgramRun with = run_piped(c.with, c.input), without = run_piped(c.without, c.input);
        EXPECT_EQ(with.status, 0);
        // Equal output for equal input shows that the unknown option changes nothing in the
        // session itself.
        EXPECT_EQ(with.output, without.output) << c.with[0];
        EXPECT_EQ(without.errors, "");
        // One line per unknown option, naming it.
        size_t unknown = c.with.size() - c.without.size();
        std::vector<std::string> warnings = lines_of(with.errors);
        ASSERT_EQ(warnings.size(), unknown) << with.errors;
        for (const std::string &w : warnings)
            EXPECT_NE(w.find("unknown option"), std::string::npos) << w;
    }
    // The comparison above would also hold if both runs printed nothing, so this run checks that
    // the engine really answers the ping, and pins the full wording of the warning.
    ProgramRun run = run_piped({"-x", "xboard"}, "protover 2\nping 7\nquit\n");
    EXPECT_NE(run.output.find("pong 7"), std::string::npos) << run.output;
    EXPECT_EQ(run.errors, "zornet: unknown option -x ignored (zornet --help lists the options)\n");
}

TEST(TesterCommands, JunkArgumentsAreRefusedWithAUsageLine) {
    // The file holds a readable position, so the epd cases that name it are refused for their
    // other arguments and not for the file.
    std::string dir = directory_with("one.epd", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Rd8#;\n");
    const struct {
        const char *binary;
        std::vector<std::string> args;
        // Only the start is compared, but it tells the programs apart: "zornet bench" is the
        // command, "zornet-bench" the separate program.
        const char *usage; // the start of the usage line
    } cases[] = {
        {ZORNET_PERFT_BINARY, {"garbage", "2"}, "usage: zornet-perft FEN|startpos DEPTH"},
        {ZORNET_PERFT_BINARY, {"startpos", "x"}, "usage: zornet-perft"},
        {ZORNET_PERFT_BINARY, {"startpos", "2x"}, "usage: zornet-perft"},
        {ZORNET_PERFT_BINARY, {"startpos", "-1"}, "usage: zornet-perft"},
        {ZORNET_PERFT_BINARY, {"startpos", "21"}, "usage: zornet-perft"},
        {ZORNET_PERFT_BINARY, {"startpos", "2", "Divide"}, "usage: zornet-perft"},
        {ZORNET_PERFT_BINARY, {"startpos", "2", "divide", "more"}, "usage: zornet-perft"},
        {ZORNET_PERFT_BINARY, {"startpos"}, "usage: zornet-perft"},
        {ZORNET_PERFT_BINARY, {"8/8/8/8/8/8/8/8 w", "1"}, "usage: zornet-perft"},
        {ZORNET_PERFT_BINARY, {"4k3/8/8/8/8/8/8/4K3 x", "1"}, "usage: zornet-perft"},
        {ZORNET_PERFT_BINARY, {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 junk", "1"}, "usage: zornet-perft"},
        {ZORNET_BENCH_BINARY, {"--help"}, "usage: zornet-bench [-d depth]"},
        {ZORNET_BENCH_BINARY, {"-d", "x"}, "usage: zornet-bench"},
        {ZORNET_BENCH_BINARY, {"-d", "0"}, "usage: zornet-bench"},
        {ZORNET_BENCH_BINARY, {"-d"}, "usage: zornet-bench"},
        {ZORNET_BINARY, {"bench", "x"}, "usage: zornet bench [DEPTH]"},
        {ZORNET_BINARY, {"bench", "5", "6"}, "usage: zornet bench"},
        {ZORNET_BINARY, {"bench", "59"}, "usage: zornet bench"},
        {ZORNET_BINARY, {"perft", "garbage", "2"}, "usage: zornet perft FEN|startpos DEPTH"},
        {ZORNET_BINARY, {"perft"}, "usage: zornet perft"},
        {ZORNET_BINARY, {"epd"}, "usage: zornet epd FILE [SECONDS] [--jobs N]"},
        {ZORNET_BINARY, {"epd", "missing.epd"}, "usage: zornet epd"},
        {ZORNET_BINARY, {"epd", "one.epd", "x"}, "usage: zornet epd"},
        {ZORNET_BINARY, {"epd", "one.epd", "0"}, "usage: zornet epd"},
        {ZORNET_BINARY, {"epd", "one.epd", "1e3"}, "usage: zornet epd"},
        {ZORNET_BINARY, {"epd", "one.epd", "1", "2"}, "usage: zornet epd"},
        {ZORNET_BINARY, {"epd", "one.epd", "--jobs"}, "usage: zornet epd"},
        {ZORNET_BINARY, {"epd", "one.epd", "--jobs", "0"}, "usage: zornet epd"},
        {ZORNET_BINARY, {"epd", "one.epd", "--jobs", "65"}, "usage: zornet epd"},
    };
    for (const auto &c : cases) {
        ProgramRun run = run_program(c.binary, c.args, "", dir);
        // The first two arguments label a failure, and the size checks keep short lists from being
        // read past their end. The std::string around the space is needed because two plain C
        // strings cannot be joined with +.
        std::string shown = c.binary + std::string(" ") + (c.args.empty() ? "" : c.args[0]) + " " +
                            (c.args.size() > 1 ? c.args[1] : "");
        // A refusal has its own exit status, 2, and leaves standard output empty, so a script
        // reading the results does not mistake the message for one.
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.output, "") << shown;
        std::vector<std::string> errors = lines_of(run.errors);
        // back() on an empty list is undefined, so a run that printed no error must stop here.
        ASSERT_FALSE(errors.empty()) << shown;
        // The usage line has to come last, which leaves room for other lines before it.
        EXPECT_EQ(errors.back().rfind(c.usage, 0), 0u) << shown << ": " << run.errors;
    }
}
