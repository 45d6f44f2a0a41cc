// The book list at the root: shuffled and cut in the first iteration of a played
// game, left as the book gives it after a set-up and in later iterations.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/codes.h"
#include "position/board.h"
#include "position/movegen.h"
#include "search/ordering.h"
#include "search/search_state.h"
#include "tests/position_support.h"
#include "tests/test_support.h"

namespace {

using Moves = std::vector<std::string>;

// 1. e4 c5: white has nine book moves here.
const Moves SICILIAN = {"e2e4", "c7c5"};
const char *const SICILIAN_FEN = "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w";

// Builds the engine's root list at ply 1 with the book on; returns it as text.
Moves book_root_list(uint32_t flags) {
    game_flags = flags;
    engine_side = side_to_move->colour;
    search_flags = SF_SEARCHING;
    ply = root_ply = 1;
    list_base = ply_count[0];
    generate_moves(SELECT_ALL, 1);
    return list_texts();
}

// Runs root_order at the given iteration and returns the root list it leaves.
Moves ordered_root(int iteration) {
    iteration_depth = iteration;
    root_order();
    return list_texts();
}

void end_root() {
    game_flags = 0;
    engine_side = 0;
    iteration_depth = 0;
}

// Fixes the generator after its clock seeding, so that a failure can be rerun.  The keys
// come from the same generator: they are drawn first.
void fix_random_seed() {
    start_engine();
    random_below(1);
    rand_seed = 0x2545F491u;
}

TEST(BookRoot, TheFirstIterationShufflesAndCutsAPlayedBookList) {
    setup_position("startpos");
    ASSERT_TRUE(play_line(SICILIAN));
    const Moves book = book_root_list(GF_BOOK);
    ASSERT_EQ(book.size(), 9u);
    ASSERT_NE(ply_flags[1] & PF_BOOK, 0);
    fix_random_seed();
    std::set<size_t> lengths;
    std::set<std::string> firsts;
    for (int trial = 0; trial < 300; trial++) {
        book_root_list(GF_BOOK);
        Moves kept = ordered_root(root_ply);
        ASSERT_GE(kept.size(), 1u);
        ASSERT_LE(kept.size(), book.size());
        // A subset of the book moves, each once.
        std::set<std::string> distinct(kept.begin(), kept.end());
        EXPECT_EQ(distinct.size(), kept.size());
        for (const std::string &m : kept)
            EXPECT_NE(std::find(book.begin(), book.end(), m), book.end()) << m;
        EXPECT_EQ(ply_first[root_ply], list_base + 1);
        lengths.insert(kept.size());
        firsts.insert(kept[0]);
    }
    // Every length and every move in front turn up.
    EXPECT_EQ(lengths.size(), book.size());
    EXPECT_EQ(firsts.size(), book.size());
    end_root();
}

TEST(BookRoot, ASetUpPositionOrALaterIterationKeepsTheBookList) {
    const struct {
        const char *name;
        bool set_up; // from the Forsyth text, else played from the start
        int iteration;
    } cases[] = {
        {"set-up position, first iteration", true, 1},
        {"played game, second iteration", false, 2},
        {"set-up position, second iteration", true, 2},
    };
    fix_random_seed();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.set_up) {
            setup_position(SICILIAN_FEN);
            ASSERT_NE(game_flags & GF_SET_UP, 0u);
        } else {
            setup_position("startpos");
            ASSERT_TRUE(play_line(SICILIAN));
        }
        for (int trial = 0; trial < 20; trial++) {
            const Moves book = book_root_list((game_flags & GF_SET_UP) | GF_BOOK);
            ASSERT_EQ(book.size(), 9u);
            EXPECT_EQ(ordered_root(c.iteration), book);
        }
        end_root();
    }
}

} // namespace
