// The search profile: the words that name it, the -p letter through the real program, and
// the bench of each profile (the classic one unchanged).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/codes.h"
#include "search/profile.h"
#include "tests/process.h"
#include "tests/test_support.h"

namespace {

// The classic search's signature at depth 5 (the depth-9 bench gives 3808267): it never changes.
constexpr long CLASSIC_BENCH_5 = 138260;

// Returns the signature of a bench run, or -1 when it gave none.
long signature_of(const ProgramRun &run) {
    size_t at = run.output.rfind("Bench: ");
    return at == std::string::npos ? -1 : std::stol(run.output.substr(at + 7));
}

// Searches a middlegame to depth 5 under xboard and returns the thinking lines without their
// times ("depth score nodes variation"), then the move.
std::string thinking_of(const std::vector<std::string> &args) {
    std::vector<std::string> all = args;
    all.insert(all.begin(), {"xboard", "-b"});
    EngineProcess e;
    if (!start_process(e, all)) return "no engine";
    send_line(e, "new\nforce\nsetboard r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 "
                 "9\npost\nst 600\nsd 5\ngo");
    std::string text, line;
    while (read_line(e, line, 60000)) {
        std::istringstream fields(line);
        std::string depth, score, time, nodes, rest;
        if (line.rfind("move ", 0) == 0) {
            text += line + "\n";
            break;
        }
        if (fields >> depth >> score >> time >> nodes && isdigit((unsigned char)depth[0])) {
            std::getline(fields, rest);
            text += depth + " " + score + " " + nodes + rest + "\n";
        }
    }
    send_line(e, "quit");
    end_input_and_wait(e, 5000);
    return text;
}

} // namespace

TEST(SearchProfile, WordsNameTheBaseAndTheStepsTakenAwayOrAdded) {
    const struct {
        const char *word;
        bool read;
        uint32_t bits; // the profile afterwards
    } cases[] = {
        {"classic", true, 0},
        {"strong", true, SP_STRONG},
        {"Strong", true, SP_STRONG},
        {"classic+check", true, SP_CHECK_EXTENSION},
        {"strong-check", true, SP_STRONG & ~SP_CHECK_EXTENSION},
        {"strong-check+CHECK", true, SP_STRONG | SP_CHECK_EXTENSION},
        {"0x0001", true, SP_CHECK_EXTENSION},
        {"0x1-check", true, 0},
        // Refused words leave the profile as it was (classic+check here).
        {"", false, SP_CHECK_EXTENSION},
        {"0x", false, SP_CHECK_EXTENSION},
        {"0x80000000", false, SP_CHECK_EXTENSION}, // no such step
        {"0x1g", false, SP_CHECK_EXTENSION},
        {"strongest", false, SP_CHECK_EXTENSION},
        {"classic+", false, SP_CHECK_EXTENSION},
        {"classic+frobnicate", false, SP_CHECK_EXTENSION},
        {"-check", false, SP_CHECK_EXTENSION},
    };
    for (const auto &c : cases) {
        search_profile = SP_CHECK_EXTENSION;
        EXPECT_EQ(set_search_profile(c.word), c.read) << c.word;
        EXPECT_EQ(search_profile, c.bits) << c.word;
    }
    // The setter by bits keeps the known steps only, and the name follows the bits.
    set_search_profile_bits(0xFFFFFFFF);
    EXPECT_EQ(search_profile, SP_KNOWN_STEPS);
    set_search_profile_bits(0);
    EXPECT_STREQ(search_profile_name(), "classic");
    set_search_profile_bits(SP_CHECK_EXTENSION);
    EXPECT_STREQ(search_profile_name(), "0x0001");
}

TEST(SearchProfile, TheLetterChoosesTheSearchOfTheRealProgram) {
    const std::string classic = thinking_of({});
    ASSERT_NE(classic.find("move "), std::string::npos) << classic;
    EXPECT_EQ(thinking_of({"-pclassic"}), classic);
    // -p alone is the strong profile; a step added to classic changes the tree.
    const std::string strong = thinking_of({"-pstrong"});
    EXPECT_EQ(thinking_of({"-p"}), strong);
    EXPECT_NE(thinking_of({"-pclassic+check"}), classic);
    // A word the engine cannot read is ignored with a warning; the search stays classic.
    ProgramRun warned = run_piped({"-pstrongest"}, "ex\n");
    EXPECT_EQ(warned.errors, "zornet: unknown search profile strongest ignored\n");
    EXPECT_EQ(thinking_of({"-pstrongest"}), classic);
}

TEST(SearchProfile, TheBenchRunsClassicUnlessAskedAndEachProfileHasItsSignature) {
    ProgramRun plain = run_piped({"bench", "5"}, "");
    ProgramRun classic = run_piped({"bench", "5", "classic"}, "");
    ProgramRun strong = run_piped({"bench", "5", "strong"}, "");
    ProgramRun tool = run_program(ZORNET_BENCH_BINARY, {"-d", "5", "-p", "strong"}, "");
    ProgramRun step = run_piped({"bench", "5", "classic+check"}, "");
    for (const ProgramRun *run : {&plain, &classic, &strong, &tool, &step})
        EXPECT_EQ(run->status, 0) << run->errors;
    EXPECT_EQ(signature_of(plain), CLASSIC_BENCH_5);
    EXPECT_EQ(signature_of(classic), CLASSIC_BENCH_5);
    EXPECT_EQ(signature_of(tool), signature_of(strong));
    EXPECT_NE(signature_of(step), CLASSIC_BENCH_5);
    // The classic total line is as it was; another profile names itself at its end.
    EXPECT_EQ(plain.output.find(", profile"), std::string::npos);
    EXPECT_NE(step.output.find(", profile 0x0001\n"), std::string::npos) << step.output;
    // A word that is no profile is refused, and so is a depth after the profile.
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"bench", "5", "strongest"}, {"bench", "strong", "5"}}) {
        ProgramRun run = run_piped(args, "");
        EXPECT_EQ(run.status, 2) << args[1] << " " << args[2];
        EXPECT_EQ(run.errors.rfind("usage: zornet bench [DEPTH] [PROFILE]", 0), 0u) << run.errors;
    }
}
