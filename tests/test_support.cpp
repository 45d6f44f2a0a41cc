// Shared set-up for the unit tests.
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "common/codes.h"
#include "common/log.h"
#include "notation/forsyth.h"
#include "position/board.h"
#include "position/move_stack.h"
#include "position/start_up.h"
#include "search/budget.h"
#include "search/search_state.h"

void start_engine() {
    static bool started = false;
    if (started) return;
    started = true;
    start_position();
}

bool setup_position(const char *fen) {
    start_engine();
    search_flags = 0;
    set_up_game(fen);
    return true;
}

void reset_search_words() {
    ply = root_ply = 0;
    list_base = 0;
    search_flags = 0;
    max_ply = MAX_SEARCH_PLY;
    search_limits.depth = DEEPEST_ITERATION;
    search_profile = 0;
}

namespace {

// Resets the per-search words after each test, so that an assertion failing midway
// through a search cannot leave the next test inside that search.
struct SearchWordsReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override { reset_search_words(); }
};

// Gives the test process a standard input that stays open and empty: the searches run
// here must see no input, and an ended input would end them as it ends the program.
const bool quiet_input_set = [] {
    int fds[2];
    if (pipe(fds) == 0 && fds[0] != 0) { // without standard input the pipe takes its place itself
        dup2(fds[0], 0);
        close(fds[0]); // the writing end stays open for the whole run
    }
    return true;
}();

// Registers the reset with the test runner before any test runs.
const bool reset_registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SearchWordsReset);
    return true;
}();

} // namespace

LogCapture::LogCapture() : file(tmpfile()), saved(log_file) { log_file = file; }

LogCapture::~LogCapture() {
    log_file = saved;
    if (file) fclose(file);
}

std::string LogCapture::text() {
    std::string out;
    if (!file) return out;
    fflush(file);
    rewind(file);
    for (int c; (c = fgetc(file)) != EOF;)
        out += (char)c;
    fseek(file, 0, SEEK_END);
    return out;
}

std::vector<std::string> LogCapture::lines() {
    std::vector<std::string> out;
    std::string all = text();
    size_t start = 0;
    while (start < all.size()) {
        size_t nl = all.find('\n', start);
        if (nl == std::string::npos) nl = all.size();
        out.push_back(all.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

int LogCapture::count(const std::string &line) {
    int n = 0;
    for (const std::string &s : lines())
        n += s == line;
    return n;
}
