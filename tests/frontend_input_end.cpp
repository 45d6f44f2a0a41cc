// The end of standard input and EZ while the engine thinks or ponders, through the real
// binary: the search stops and the program leaves as EX does.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/process.h"

namespace {

// Generous bounds: the engine itself notices within a fraction of a second.
constexpr int MOVE_WAIT_MS = 15000;
constexpr int LOG_WAIT_MS = 10000;
constexpr int EXIT_WAIT_MS = 5000;

// Returns how often a text occurs in a file.
int count_in_file(const std::string &path, const std::string &text) {
    std::string all = read_file(path);
    int n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
        n++;
    return n;
}

// Waits until the file holds the text at least n times; false when the time ran out.
bool wait_for_count(const std::string &path, const std::string &text, int n, int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 20) {
        if (count_in_file(path, text) >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Starts the engine with a log, lets it play its first move and waits until its ponder
// search runs (the second search of the log); false when any step did not come.
bool start_pondering(EngineProcess &e, std::string &log) {
    if (!start_process(e, {"-l", "-b"})) return false; // no book: a real search, with a reply to expect
    log = e.dir + "/zornet.log";
    send_line(e, "tl 60"); // a budget of a second or two: deep enough for an expected reply
    send_line(e, "ym");
    std::string line;
    bool moved = false;
    while (!moved && read_line(e, line, MOVE_WAIT_MS))
        moved = !line.empty() && line[0] != ':'; // past the board: the engine's move
    if (!moved) return false;
    return wait_for_count(log, "Clearing history.", 2, LOG_WAIT_MS);
}

} // namespace

TEST(FrontendInputEnd, TheEndOfInputWhilePonderingEndsTheProgramWithStatusZero) {
    // (printf 'TL 10\nYM\n'; sleep 4) | zornet: the ponder search must not outlive its input.
    EngineProcess e;
    std::string log;
    ASSERT_TRUE(start_pondering(e, log));
    EXPECT_EQ(end_input_and_wait(e, EXIT_WAIT_MS), 0);
    EXPECT_EQ(count_in_file(log, "NODES("), 2); // the ponder search stopped and reported
}

TEST(FrontendInputEnd, EzYesWhilePonderingStopsThePonderSearch) {
    EngineProcess e;
    std::string log;
    ASSERT_TRUE(start_pondering(e, log));
    EXPECT_EQ(count_in_file(log, "NODES("), 1); // the engine's own search only
    send_line(e, "ez y");
    EXPECT_TRUE(wait_for_count(log, "NODES(", 2, LOG_WAIT_MS));
    // The engine now waits for input as usual.
    send_line(e, "bd");
    std::string line;
    ASSERT_TRUE(read_line(e, line, MOVE_WAIT_MS));
    EXPECT_EQ(line, "");
    EXPECT_EQ(stop_process(e), 0);
}

TEST(FrontendInputEnd, TheEndOfInputWhileThinkingEndsTheSearchAndTheProgram) {
    // The input ends right behind YM: the search stops at its first look, no move is played.
    ProgramRun run = run_piped({"-b"}, "tl 600\nym\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.find('-'), std::string::npos) << run.output; // no move text
    EXPECT_EQ(run.errors, "");
}
