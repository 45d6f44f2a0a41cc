// Input polling through our own buffer: rare looks during a search, lines
// that arrive together, over-long lines, the pending code and the end of input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "frontend/commands.h"
#include "frontend/dispatch.h"
#include "frontend/posix.h"
#include "search/clock.h"
#include "search/search_state.h"
#include "search/think.h"
#include "tests/test_support.h"

namespace {

// Replaces standard input by a pipe for one test and restores it afterwards.
struct PipedInput {
    int saved = -1;
    int writer = -1;
    PipedInput() {
        // A run without standard input (as in CI) first gets one, so the pipe never takes its place.
        if (fcntl(0, F_GETFD) < 0) open("/dev/null", O_RDONLY);
        saved = dup(0);
        int fds[2];
        if (pipe(fds) == 0) {
            dup2(fds[0], 0);
            close(fds[0]);
            writer = fds[1];
        }
    }
    void type(const std::string &text) {
        EXPECT_EQ(write(writer, text.data(), text.size()), (ssize_t)text.size());
    }
    void close_writer() {
        if (writer >= 0) close(writer);
        writer = -1;
    }
    ~PipedInput() {
        close_writer();
        dup2(saved, 0);
        close(saved);
        input_ended = false;
        search_flags &= ~SF_SEARCHING;
        pending_code = 0;
    }
};

std::string line_or_none(const char *line) { return line ? line : "(none)"; }

} // namespace

TEST(FrontendInput, DuringASearchOnlyEvery32768thCallLooksAndBufferedLinesCount) {
    ASSERT_TRUE(setup_position("startpos"));
    PipedInput input;
    search_flags |= SF_SEARCHING;
    input.type("tl 77\nml 33\n"); // a GUI sends several lines at once
    poll_counter = 1;
    EXPECT_EQ(line_or_none(read_input_line(LINE_SIZE)), "(none)");
    EXPECT_EQ(poll_counter, 2u);
    poll_counter = LOOK_PERIOD;
    EXPECT_EQ(line_or_none(read_input_line(LINE_SIZE)), "tl 77\n");
    poll_counter = 0;
    EXPECT_EQ(line_or_none(read_input_line(LINE_SIZE)), "ml 33\n"); // waiting in our buffer, not in the pipe
    poll_counter = 0;
    EXPECT_EQ(line_or_none(read_input_line(LINE_SIZE)), "(none)"); // nothing waits: no blocking
    input.type("partial");
    poll_counter = 0;
    input.type(" line\n");
    EXPECT_EQ(line_or_none(read_input_line(LINE_SIZE)), "partial line\n");
}

TEST(FrontendInput, PollInputHandsOverCodesAndKeepsThemPending) {
    ASSERT_TRUE(setup_position("startpos"));
    PipedInput input;
    running_clock = 0;
    input.type("wt 55\nng\n");
    EXPECT_EQ(poll_input(0), 0); // carried out at once
    EXPECT_EQ(side_clock_ms[1], 55000);
    EXPECT_EQ(poll_input(0), CMD_NEW_GAME);
    EXPECT_EQ(poll_input(-1), CMD_NEW_GAME);
    EXPECT_EQ(poll_input(0), CMD_NEW_GAME);
    EXPECT_EQ(poll_input(1), 0);
    EXPECT_EQ(poll_input(-1), 0);
    side_clock_ms[1] = level_seconds * 1000L;
}

TEST(FrontendInput, LongLinesAreCutAndTheirRestDropped) {
    PipedInput input;
    input.type(std::string(5000, 'a') + "\nbd\nlast");
    input.close_writer();
    std::string first = line_or_none(read_input_line(LINE_SIZE));
    EXPECT_EQ(first, std::string(LINE_SIZE - 2, 'a') + "\n");
    EXPECT_EQ(line_or_none(read_input_line(LINE_SIZE)), "bd\n");
    EXPECT_EQ(line_or_none(read_input_line(LINE_SIZE)), "last\n");
    EXPECT_EQ(line_or_none(read_input_line(LINE_SIZE)), "(none)");
    EXPECT_TRUE(input_ended);
    EXPECT_EQ(poll_input(0), CMD_EXIT); // the end of input answers as EX does
}

TEST(FrontendInput, AnXboardLineSwitchesToProtocolMode) {
    PipedInput input;
    input.type("XBoard\n");
    EXPECT_EQ(poll_input(0), 0);
    EXPECT_TRUE(protocol_mode);
    protocol_mode = false;
}

TEST(FrontendInput, TheEndOfInputIsSeenWithoutBlocking) {
    PipedInput input;
    EXPECT_FALSE(input_at_end()); // nothing yet, and the writer is still there
    input.type("bd\n");
    EXPECT_FALSE(input_at_end());
    input.close_writer();
    EXPECT_FALSE(input_at_end()); // a line still waits
    EXPECT_EQ(line_or_none(read_input_line(LINE_SIZE)), "bd\n");
    EXPECT_TRUE(input_at_end());
}

TEST(FrontendInput, TheEndOfInputEndsASearchAsExDoes) {
    // During a search the end is seen at the next look, and the search's reply is EX.
    ASSERT_TRUE(setup_position("startpos"));
    PipedInput input;
    search_flags |= SF_SEARCHING | SF_PONDERING;
    poll_counter = 1;
    input.close_writer();
    EXPECT_EQ(poll_input(0), 0); // no look at this call
    poll_counter = 0;
    EXPECT_EQ(poll_input(0), CMD_EXIT);
    EXPECT_EQ(ponder_reply, CMD_EXIT);
    search_flags &= ~SF_PONDERING;
    ponder_reply = 0;
}
