// The console under a pseudo-terminal: banner, help hint and status lines.
#include <gtest/gtest.h>

#include <string>

#include "tests/process.h"

namespace {

size_t count_of(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        n++;
    return n;
}

// Returns the status lines (the lines ending in '.' that the console prints) in order.
std::string status_lines(const std::string &output) {
    std::string lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        if (line == "YOUR MOVE." || line == "CHECK." || line == "CHECKMATE." || line == "STALEMATE." ||
            line == "DRAW." || line == "MY MOVE.")
            lines += line + "\n";
        start = end + 1;
    }
    return lines;
}

} // namespace

TEST(FrontendTerminal, BannerHelpHintOnceAndYourMove) {
    ProgramRun run = run_in_terminal({}, "junk\ne4\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("\nZ O R N E T\n-------------------------------------\n", 0), 0u);
    EXPECT_EQ(count_of(run.output, "? -> help\n"), 1u);
    EXPECT_LT(run.output.find("? -> help\n"), run.output.find("YOUR MOVE.\n"));
    // The start, the refused word shows the prompt again, then after e4.
    EXPECT_EQ(status_lines(run.output), "YOUR MOVE.\nYOUR MOVE.\nYOUR MOVE.\n");
}

TEST(FrontendTerminal, CheckAndCheckmate) {
    // Fool's mate, and a check after 1. e4 f6 2. Qh5+.
    ProgramRun mate = run_in_terminal({}, "f3\ne5\ng4\nQh4\n");
    EXPECT_EQ(status_lines(mate.output), "YOUR MOVE.\nYOUR MOVE.\nYOUR MOVE.\nYOUR MOVE.\nCHECKMATE.\n");
    ProgramRun check = run_in_terminal({}, "e4\nf6\nQh5\n");
    EXPECT_EQ(status_lines(check.output), "YOUR MOVE.\nYOUR MOVE.\nYOUR MOVE.\nCHECK.\n");
}

TEST(FrontendTerminal, StalemateAndDraw) {
    ProgramRun stalemate = run_in_terminal({}, "po 7k/5Q2/8/8/8/8/8/K7 w\nQg6\n");
    EXPECT_EQ(status_lines(stalemate.output), "YOUR MOVE.\nYOUR MOVE.\nSTALEMATE.\n");
    // A set-up position has no last move, so its check is not announced; the capture leaves K v K.
    ProgramRun draw = run_in_terminal({}, "po 4k3/8/8/8/8/8/3q4/4K3 w\nKxd2\n");
    EXPECT_EQ(status_lines(draw.output), "YOUR MOVE.\nYOUR MOVE.\nDRAW.\n");
    // The start position comes back a third time with the eighth ply.
    ProgramRun repeated = run_in_terminal({}, "Nf3\nNf6\nNg1\nNg8\nNf3\nNf6\nNg1\nNg8\n");
    std::string expected;
    for (int i = 0; i < 8; i++)
        expected += "YOUR MOVE.\n";
    EXPECT_EQ(status_lines(repeated.output), expected + "DRAW.\n");
}

TEST(FrontendTerminal, BadInputBringsThePromptBackAndLeavesTheGame) {
    const std::string start_board =
        "\n:r:n:b:q:k:b:n:r:\n:p:p:p:p:p:p:p:p:\n: ::: ::: ::: :::\n::: ::: ::: ::: :\n"
        ": ::: ::: ::: :::\n::: ::: ::: ::: :\n:P:P:P:P:P:P:P:P:\n:R:N:B:Q:K:B:N:R:\n\n";
    std::string high;
    for (int c = 0x80; c <= 0xFF; c++)
        high += (char)c;
    const std::string lines[] = {std::string(1000, 'e'),
                                 high,
                                 std::string(60, 'N'),
                                 "SA " + std::string(40, 'x'),
                                 "HT abc",
                                 "WT -5",
                                 "ML 0",
                                 "k4",
                                 "SQ K2=Q"};
    std::string typed;
    for (const std::string &line : lines)
        typed += line + "\n";
    ProgramRun run = run_in_terminal({}, typed + "bd\n");
    EXPECT_EQ(run.status, 0);
    std::string expected;
    for (size_t i = 0; i < sizeof lines / sizeof lines[0] + 2; i++)
        expected += "YOUR MOVE.\n";
    EXPECT_EQ(status_lines(run.output), expected);
    EXPECT_EQ(count_of(run.output, start_board), 2u);
}
