// The shared test set-up itself: the reset that runs after every test.
#include <gtest/gtest.h>

#include "common/codes.h"
#include "position/move_stack.h"
#include "search/budget.h"
#include "search/search_state.h"
#include "tests/test_support.h"

// Gives six per-search words values as if a search were under way, then calls reset_search_words
// directly, so the checks do not depend on the listener that runs it after each test.
TEST(TestSupport, TheResetAfterEachTestPutsThePerSearchWordsBack) {
    start_engine();
    ply = 7, root_ply = 5, list_base = 120, search_flags = SF_SEARCHING | SF_ABORT, max_ply = 9,
    search_limits.depth = 3;
    reset_search_words();
    EXPECT_EQ(ply, 0);
    EXPECT_EQ(root_ply, 0);
    EXPECT_EQ(list_base, 0);
    EXPECT_EQ(search_flags, 0u);
    EXPECT_EQ(max_ply, MAX_SEARCH_PLY);
    EXPECT_EQ(search_limits.depth, DEEPEST_ITERATION);
}
