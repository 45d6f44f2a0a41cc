// The book in play, through the built program at the console: the engine plays
// both sides from the start, takes book moves quickly while the game is in the
// book, varies its openings from game to game, and then searches on its own;
// option b leaves the book out.  The test keeps its own copy of each game, so
// that every announced move is checked against the book table and the legal list.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "book/book.h"
#include "position/board.h"
#include "position/game.h"
#include "position/move_stack.h"
#include "tests/console_lines.h"
#include "tests/position_support.h"
#include "tests/process.h"
#include "tests/test_support.h"

namespace {

constexpr int GAMES = 5;
constexpr int MOVE_TIMEOUT_MS = 30000;
constexpr int POLL_MS = 10;              // each game's output is looked at in turn
constexpr double BOOK_MOVE_BOUND = 10.0; // seconds: the budget of a book move is about one
constexpr int MIN_BOOK_PLIES = 3;        // every line of book moves from the start is at least this long
constexpr int LAST_PLIES = 40;

// The seed of each game's root shuffle (ZORNET_SEED), with the first move it leaves alone, or ""
// when it keeps both of the start position's book moves and the search chooses.
const struct {
    const char *seed, *first;
} GAME_SEEDS[GAMES] = {{"1", "e2e4"}, {"13", "d2d4"}, {"5", ""}, {"7", ""}, {"9", ""}};

// What the engine showed for one move.
struct EngineMove {
    std::chrono::steady_clock::time_point asked; // when YM was sent
    std::string line;                            // the announcement, "" until it came
    int max_depth = 0;
    int root_moves = 0; // the largest number of the thinking lines: the root list's length
    double seconds = 0; // from YM until the announcement was read
};

// Sends YM and starts the record of the engine's answer.
void ask_move(EngineProcess &e, EngineMove &m) {
    m = EngineMove{};
    m.asked = std::chrono::steady_clock::now();
    send_line(e, "ym");
}

// Reads what the engine has shown within the wait; true once the announcement came.
bool read_answer(EngineProcess &e, EngineMove &m, int wait_ms) {
    std::string line;
    while (read_line(e, line, wait_ms)) {
        int depth, number;
        if (read_thinking(line, depth, number)) {
            if (depth > m.max_depth) m.max_depth = depth;
            if (number > m.root_moves) m.root_moves = number;
            continue;
        }
        if (not_a_move(line)) continue;
        m.line = line;
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m.asked).count();
        return true;
    }
    return false;
}

// Returns the game position's book moves that are legal here, as coordinate text.
std::vector<std::string> book_moves_here() {
    std::vector<std::string> moves;
    for (int i = book_find(hash_key); i < book_size && book_table[i].key == hash_key; i++) {
        int slot = find_game_move(book_table[i].from, book_table[i].to, 0);
        if (slot) moves.push_back(coordinate_text(slot));
    }
    return moves;
}

// Starts the program for a game at the console with the seed: a small hash table (emptied at
// the first move, a large one could take up the short budget of a book move in a sanitizer
// build), no pondering, thinking lines, a short clock.
bool start_game_process(EngineProcess &e, std::vector<std::string> args, const char *seed) {
    args.push_back("-h8");
    setenv("ZORNET_SEED", seed, 1);
    bool started = start_process(e, args);
    unsetenv("ZORNET_SEED");
    if (!started) return false;
    for (const char *setting : {"ez", "db", "tl 60"})
        send_line(e, setting);
    return true;
}

// One game of the engine against itself, and the test's record of it.
struct BookGame {
    EngineProcess e;
    std::vector<std::string> moves;     // played so far, as coordinate text
    std::vector<std::string> book_line; // the book moves from the start
    std::string report;
    bool done = false; // left the book, or failed
    // What the position before the engine's move offered, and the answer.
    std::vector<std::string> book;
    int listed = 0;
    EngineMove answer;
    bool answered = false;
};

// Sets the test's copy of the game to the game's position.
void replay(const BookGame &g) {
    setup_position("startpos");
    EXPECT_TRUE(play_line(g.moves));
}

// Checks the engine's move in the game's position and plays it into the record.
void take_engine_move(BookGame &g, const EngineMove &m) {
    replay(g);
    int slot = announced_slot(m.line);
    if (slot == 0) {
        ADD_FAILURE() << "no legal move after " << g.moves.size() << " plies: '" << m.line << "'";
        g.done = true;
        return;
    }
    std::string played = coordinate_text(slot);
    SCOPED_TRACE(played);
    if (!g.book.empty()) {
        // A book position: one of its book moves, from a list the book gave, quickly.
        EXPECT_NE(std::find(g.book.begin(), g.book.end(), played), g.book.end());
        EXPECT_GE(m.root_moves, 1);
        EXPECT_LE(m.root_moves, (int)g.book.size());
        EXPECT_LT(m.seconds, BOOK_MOVE_BOUND);
        g.book_line.push_back(played);
    } else {
        // Out of the book: a search over the whole list, with thinking lines as it deepens; the
        // game ends here.
        EXPECT_EQ(m.root_moves, g.listed);
        EXPECT_GE(m.max_depth, 3);
        g.done = true;
    }
    char row[96];
    snprintf(row, sizeof row, "  %-6s %-5s %5.2f s  depth %2d, %2d root moves\n",
             g.book.empty() ? "search" : "book", played.c_str(), m.seconds, m.max_depth, m.root_moves);
    g.report += row;
    g.moves.push_back(played);
    if ((int)g.moves.size() >= LAST_PLIES) g.done = true;
}

TEST(BookPlay, BothSidesPlayBookMovesThenSearchAndTheOpeningsVary) {
    // The games run side by side.
    BookGame games[GAMES];
    for (int i = 0; i < GAMES; i++)
        ASSERT_TRUE(start_game_process(games[i].e, {}, GAME_SEEDS[i].seed));
    // Each round asks every unfinished game for its move, then reads the answers as they come.
    for (int round = 0; round < LAST_PLIES; round++) {
        for (BookGame &g : games) {
            g.answered = g.done;
            if (g.done) continue;
            replay(g);
            g.book = book_moves_here();
            g.listed = ply_count[0];
            ask_move(g.e, g.answer);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(MOVE_TIMEOUT_MS);
        bool waiting = true;
        while (waiting && std::chrono::steady_clock::now() < deadline) {
            waiting = false;
            for (BookGame &g : games) {
                if (g.answered) continue;
                g.answered = read_answer(g.e, g.answer, POLL_MS);
                waiting |= !g.answered;
            }
        }
        for (BookGame &g : games)
            if (!g.done) take_engine_move(g, g.answer);
    }
    std::set<std::vector<std::string>> openings;
    for (int i = 0; i < GAMES; i++) {
        BookGame &g = games[i];
        SCOPED_TRACE(i);
        printf("game %d, seed %s\n%s", i, GAME_SEEDS[i].seed, g.report.c_str());
        // A seed whose shuffle cuts the start's list to one move plays that move.
        if (*GAME_SEEDS[i].first && !g.moves.empty()) {
            EXPECT_EQ(g.moves[0], GAME_SEEDS[i].first);
        }
        // White and black both took book moves, for several plies, and then the game left the book.
        EXPECT_GE((int)g.book_line.size(), MIN_BOOK_PLIES);
        EXPECT_LT(g.book_line.size(), g.moves.size()) << "the game never left the book";
        openings.insert(g.book_line);
        EXPECT_EQ(stop_process(g.e), 0);
    }
    // The root shuffle: the seeds give the games different lines.
    EXPECT_GT(openings.size(), 1u);
}

// Returns the root list's length of the engine's first move from the start with the arguments,
// under a seed whose shuffle keeps both of the start's book moves.
int first_root_list(const std::vector<std::string> &args) {
    EngineProcess e;
    if (!start_game_process(e, args, GAME_SEEDS[2].seed)) return -1;
    EngineMove m;
    ask_move(e, m);
    read_answer(e, m, MOVE_TIMEOUT_MS);
    setup_position("startpos");
    EXPECT_NE(announced_slot(m.line), 0) << m.line;
    EXPECT_EQ(stop_process(e), 0);
    return m.root_moves;
}

TEST(BookPlay, OptionBSearchesTheWholeListFromTheStart) {
    EXPECT_EQ(first_root_list({}), 2); // d2-d4 and e2-e4, which the seed keeps both
    EXPECT_EQ(first_root_list({"-b"}), 20);
}

TEST(BookPlay, ASeedThatIsNoWholeNumberBelowTwoToThe32EndsTheProgramAtTheFirstShuffle) {
    const struct {
        const char *seed;
        bool taken;
    } cases[] = {{"4294967295", true}, {"0", true},   {"", true},     {"abc", false},
                 {"-1", false},        {" 7", false}, {"12x", false}, {"4294967296", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seed);
        setenv("ZORNET_SEED", c.seed, 1);
        ProgramRun run = run_piped({"-h8"}, "ym\n");
        unsetenv("ZORNET_SEED");
        if (c.taken) {
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.errors, "");
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.errors, "*** ERROR in MAIN: ZORNET_SEED is not a whole number below 2^32 ***");
        }
    }
}

} // namespace
