// Perft counts and the incremental-state invariant during perft walks.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "position/board.h"
#include "position/invariants.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/perft.h"
#include "search/search_state.h"
#include "tests/position_support.h"
#include "tests/test_support.h"

namespace {

// Sanitizer and debug builds walk smaller trees.
#ifdef NDEBUG
constexpr long long EPD_NODE_LIMIT = 3000000;
#else
// PublishedCounts allows ten times this limit, so here it stops before the 4865609 nodes of
// startpos at depth 5, while the release limit lets that depth run.
constexpr long long EPD_NODE_LIMIT = 200000;
#endif

// Walks the tree like perft, checking every maintained field after each make and unmake.
long long checked_walk(int depth, int &failures) {
    int first = generate_moves(SELECT_ALL, 1);
    int count = ply_count[ply];
    long long nodes = 0;
    char why[128];
    for (int slot = first; slot < first + count; slot++) {
        // The entry that stands for having no move cannot be made; skipping it gives a mated or
        // stalemated node a count of zero.
        if (move_stack[slot]->flags & MF_NONE) continue;
        int legal = make_move(slot);
        // The counter is shared by the whole recursion and goes up for each bad state, but only
        // the first five are reported.
        if (!position_is_ok(why, sizeof why) && failures++ < 5) ADD_FAILURE() << "after make: " << why;
        if (legal) {
            if (depth <= 1) {
                nodes++;
            } else {
                flip_side(+1);
                // The child's list starts above this one, so the moves still to be tried here are
                // not overwritten.
                list_base += count;
                ply++;
                nodes += checked_walk(depth - 1, failures);
                ply--;
                list_base -= count;
                flip_side(-1);
            }
        }
        // An illegal move has been made on the board too, so it is taken back like a legal one,
        // after the side and ply are restored.
        unmake_move();
        if (!position_is_ok(why, sizeof why) && failures++ < 5) ADD_FAILURE() << "after unmake: " << why;
    }
    return nodes;
}

TEST(PerftInvariant, EveryFieldStaysExact) {
    const struct {
        const char *fen;
        std::vector<std::string> line; // played first, so that en passant can exist
        int depth;
        // Zero means no expected total; such a case checks only the maintained fields.
        long long nodes;
    } cases[] = {
        {"startpos", {}, 3, 8902},
        // Both castlings for both sides, and e5xd6 en passant after the double step.
        {"r3k2r/pppp1ppp/8/4P3/8/8/PPP2PPP/R3K2R b", {"d7d5"}, 3, 0},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w", {}, 2, 2039},
        // Promotions everywhere.
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b", {}, 3, 9483},
        {"8/PPP4k/8/8/8/8/4Kppp/8 w", {}, 3, 0},
    };
    for (const auto &c : cases) {
        setup_position(c.fen);
        ASSERT_TRUE(play_line(c.line)) << c.fen;
        if (!c.line.empty()) {
            // These guards prove that the walk really meets en passant and both white castlings.
            ASSERT_NE(find_listed("e5d6"), 0);
            ASSERT_NE(find_listed("e1g1"), 0);
            ASSERT_NE(find_listed("e1c1"), 0);
        }
        int failures = 0;
        ply = root_ply = 1;
        // Setup left the root list at ply 0, so the walk starts at ply 1 above it.
        list_base = ply_count[0];
        long long nodes = checked_walk(c.depth, failures);
        // These are globals, and the next setup expects to begin at the root.
        ply = root_ply = 0;
        list_base = 0;
        EXPECT_EQ(failures, 0) << c.fen;
        if (c.nodes) {
            EXPECT_EQ(nodes, c.nodes) << c.fen;
        }
    }
}

TEST(Perft, PublishedCounts) {
    const struct {
        const char *fen;
        std::vector<long long> counts;
    } cases[] = {
        {"startpos", {20, 400, 8902, 197281, 4865609}},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w", {48, 2039, 97862, 4085603}},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w", {14, 191, 2812, 43238, 674624}},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w", {6, 264, 9467, 422333}},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w", {44, 1486, 62379, 2103487}},
    };
    for (const auto &c : cases) {
        for (size_t d = 0; d < c.counts.size(); d++) {
            // Counts grow with depth, so the first one over the limit ends the position.
            if (c.counts[d] > 10 * EPD_NODE_LIMIT) break;
            setup_position(c.fen);
            EXPECT_EQ(perft_position((int)d + 1), c.counts[d]) << c.fen << " depth " << d + 1;
        }
    }
}

// The parameter is an index into the suite, so each position passes or fails as a test of its own.
class PerftSuite : public ::testing::TestWithParam<int> {};

TEST_P(PerftSuite, MatchesPublishedCounts) {
    // Being static, the suite is read once per process and shared by the instances.
    static const std::vector<PerftCase> suite = read_perft_suite();
    // Must come before the indexing below: a missing or short file would put GetParam() out of
    // range.
    ASSERT_EQ(suite.size(), 131u) << "perft.epd not found or changed";
    const PerftCase &c = suite[GetParam()];
    for (size_t d = 0; d < c.counts.size() && c.counts[d] <= EPD_NODE_LIMIT; d++) {
        setup_position(c.fen.c_str());
        EXPECT_EQ(perft_position((int)d + 1), c.counts[d]) << c.fen << " depth " << d + 1;
    }
}

// The range excludes its end, giving indices 0 to 130. Tests are registered before the suite is
// read, so this number must be kept equal to the size asserted above.
INSTANTIATE_TEST_SUITE_P(Epd, PerftSuite, ::testing::Range(0, 131));

} // namespace
