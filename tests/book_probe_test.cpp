// The book probes over the committed table: book_find, book_moves and book_class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/book.h"
#include "common/codes.h"
#include "position/board.h"
#include "position/game.h"
#include "position/movegen.h"
#include "search/search_state.h"
#include "tests/position_support.h"
#include "tests/test_support.h"

namespace {

using Moves = std::vector<std::string>;

// Puts the search counters back as the other tests expect them.
void end_probe() {
    ply = root_ply = 0;
    list_base = 0;
    search_flags = 0;
    game_flags = 0;
    engine_side = 0;
}

TEST(BookFind, EveryKeyGivesTheFirstEntryOfItsRun) {
    int first = 0;
    for (int i = 0; i < book_size; i++) {
        if (i > 0 && book_table[i].key != book_table[i - 1].key) first = i;
        ASSERT_EQ(book_find(book_table[i].key), first) << i;
    }
}

TEST(BookFind, AbsentKeysGiveZero) {
    // Below every key: 0, and entry 0 does not carry that key.
    ASSERT_GT(book_table[0].key, 0u);
    uint32_t below = book_table[0].key - 1;
    EXPECT_EQ(book_find(below), 0);
    EXPECT_NE(book_table[0].key, below);
    EXPECT_EQ(book_find(0xFFFFFFFFu), 0);
    // Between two neighbouring keys.
    for (int i = 1; i < book_size; i++) {
        if (book_table[i].key - book_table[i - 1].key < 2) continue;
        EXPECT_EQ(book_find(book_table[i - 1].key + 1), 0) << i;
        break;
    }
}

// The strong profile's table goes on where the named lines end: sorted like the main one, and
// none of its positions is a main-book position, which the main table answers first.
TEST(BookFind, TheDeepTableIsSortedAndStartsWhereTheMainTableEnds) {
    ASSERT_GT(deep_book_size, 0);
    int first = 0;
    for (int i = 0; i < deep_book_size; i++) {
        uint32_t key = deep_book_table[i].key;
        uint32_t before = i > 0 ? deep_book_table[i - 1].key : 0;
        ASSERT_LE(before, key) << i;
        if (key != before) first = i;
        ASSERT_EQ(book_find_in(deep_book_table, deep_book_size, key), first) << i;
        int at = book_find(key);
        EXPECT_NE(book_table[at].key, key) << i;
    }
}

// One book probe: the conditions set, what it must give.
struct ProbeCase {
    const char *name;
    uint32_t flags;  // game_flags
    int engine;      // engine_side
    uint32_t search; // search_flags
    int ply, root;
    int below; // ply_flags two plies down
    int moves; // book moves expected (0: the probe declines)
};

TEST(BookMoves, OffersTheStartMovesOnlyWhenEveryConditionHolds) {
    const ProbeCase cases[] = {
        {"root", GF_BOOK, WHITE, SF_SEARCHING, 1, 1, 0, 2},
        {"book off", 0, WHITE, SF_SEARCHING, 1, 1, 0, 0},
        {"engine plays black", GF_BOOK, BLACK, SF_SEARCHING, 1, 1, 0, 0},
        {"engine plays neither side", GF_BOOK, 0, SF_SEARCHING, 1, 1, 0, 0},
        {"no search", GF_BOOK, WHITE, 0, 1, 1, 0, 0},
        {"opponent's ply", GF_BOOK, WHITE, SF_SEARCHING, 2, 1, 0, 0},
        {"two plies below a book list", GF_BOOK, WHITE, SF_SEARCHING, 3, 1, PF_BOOK, 2},
        {"two plies below a generated list", GF_BOOK, WHITE, SF_SEARCHING, 3, 1, 0, 0},
        {"four plies below the root", GF_BOOK, WHITE, SF_SEARCHING, 5, 1, PF_BOOK, 2},
    };
    for (const ProbeCase &c : cases) {
        setup_position("startpos");
        game_flags = c.flags;
        engine_side = c.engine;
        search_flags = c.search;
        ply = c.ply;
        root_ply = c.root;
        if (c.ply >= c.root + 2) ply_flags[c.ply - 2] = c.below;
        list_base = ply_count[0];
        start_list();
        int flags_before = ply_flags[ply];
        EXPECT_EQ(book_moves(), c.moves) << c.name;
        if (c.moves) {
            EXPECT_EQ(list_texts(), (Moves{"d2d4", "e2e4"})) << c.name;
            EXPECT_EQ(ply_flags[ply], flags_before | PF_BOOK) << c.name;
        } else {
            EXPECT_EQ(ply_count[ply], 0) << c.name;
            EXPECT_EQ(ply_flags[ply], flags_before) << c.name;
        }
        if (c.ply >= c.root + 2) ply_flags[c.ply - 2] = 0;
        end_probe();
    }
}

TEST(BookMoves, PositionsWithoutUsableEntriesGetNone) {
    // Not in the book; the start placement with black to move shares the key, but its moves are white's.
    for (const char *fen : {"4k3/8/8/8/8/8/8/4K3 w", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b"}) {
        setup_position(fen);
        game_flags = GF_BOOK;
        engine_side = side_to_move->colour;
        search_flags = SF_SEARCHING;
        ply = root_ply = 1;
        list_base = ply_count[0];
        start_list();
        int flags_before = ply_flags[ply];
        EXPECT_EQ(book_moves(), 0) << fen;
        EXPECT_EQ(ply_count[ply], 0) << fen;
        EXPECT_EQ(ply_flags[ply], flags_before) << fen;
        end_probe();
    }
}

TEST(BookMoves, RootListOfTheStartComesFromTheBook) {
    setup_position("startpos");
    game_flags = GF_BOOK;
    engine_side = WHITE;
    search_flags = SF_SEARCHING;
    ply = root_ply = 1;
    list_base = ply_count[0];
    generate_moves(SELECT_ALL, 1);
    EXPECT_EQ(list_texts(), (Moves{"d2d4", "e2e4"}));
    EXPECT_NE(ply_flags[ply] & PF_BOOK, 0);
    // Out of the book the same call gives the full list.
    game_flags = 0;
    generate_moves(SELECT_ALL, 1);
    EXPECT_EQ(ply_count[ply], 20);
    EXPECT_EQ(ply_flags[ply] & PF_BOOK, 0);
    end_probe();
}

TEST(BookClass, FollowsTheFirstPlausibleEntry) {
    const struct {
        const char *name;
        std::vector<std::string> moves; // from the start
        const char *fen;                // instead of moves, when set
        int before, after;
    } cases[] = {
        {"start, first call", {}, nullptr, 0, OPN_CLOSED},
        {"start: d2-d4 comes first", {}, nullptr, OPN_OPEN, OPN_CLOSED},
        {"after 1. e4", {"e2e4"}, nullptr, OPN_CLOSED, OPN_OPEN},
        {"after 1. e4, first call", {"e2e4"}, nullptr, 0, OPN_OPEN},
        {"after 1. d4", {"d2d4"}, nullptr, OPN_CLOSED, OPN_CLOSED},
        {"after 1. e4 e5 2. Nf3", {"e2e4", "e7e5", "g1f3"}, nullptr, OPN_CLOSED, OPN_OPEN},
        {"out of the book, first call", {}, "4k3/8/8/8/8/8/8/4K3 w", 0, OPN_CLOSED},
        {"out of the book keeps the class", {}, "4k3/8/8/8/8/8/8/4K3 w", OPN_OPEN, OPN_OPEN},
        {"start placement, black to move",
         {},
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b",
         OPN_OPEN,
         OPN_OPEN},
    };
    for (const auto &c : cases) {
        setup_position(c.fen ? c.fen : "startpos");
        ASSERT_TRUE(play_line(c.moves)) << c.name;
        opening_class = c.before;
        book_class();
        EXPECT_EQ(opening_class, c.after) << c.name;
    }
    opening_class = 0;
}

} // namespace
