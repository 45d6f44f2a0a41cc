// Whole games through the built program: the engine plays itself at the
// console, one process given YM after each move.  The test keeps its own copy
// of the game with the position core, so every announced move is checked
// against the legal list, and the game ends where the rules end it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/console_lines.h"
#include "tests/process.h"
#include "tests/search_helpers.h"

struct GameResult {
    int plies = 0, state = 0, exit_status = -2;
    double longest_move = 0;          // seconds from YM to the announcement
    double first_control[2] = {0, 0}; // seconds each side used in its first 40 moves
    std::string failure;
};

// Plays the engine against itself with YM before every move until the game ends or max_plies.
static GameResult self_play(const std::vector<std::string> &settings, int max_plies, int move_timeout_ms,
                            const std::vector<std::string> &opening = {},
                            const std::vector<std::string> &args = {}) {
    GameResult r;
    EngineProcess e;
    if (!start_process(e, args)) {
        r.failure = "no process";
        return r;
    }
    start_engine();
    setup_position("startpos");
    for (const std::string &s : settings)
        send_line(e, s);
    // The settings display comes once the start-up (a large hash table's allocation among it)
    // is over, so that the first move's time is its search's alone.
    send_line(e, "tl");
    std::string shown;
    read_until(e, "HT ", shown, move_timeout_ms);
    // The opening is typed as the user's moves ("d2-d4"), then the engine plays both sides.
    for (const std::string &m : opening) {
        send_line(e, m);
        std::string plain = m.substr(0, 2) + m.substr(3, 2);
        play_game_move(plain.c_str());
    }
    while (r.plies < max_plies) {
        auto asked = std::chrono::steady_clock::now();
        send_line(e, "ym");
        std::string line;
        int slot = 0;
        while (slot == 0) {
            if (!read_line(e, line, move_timeout_ms)) {
                r.failure = "no move after ply " + std::to_string(r.plies);
                break;
            }
            if (not_a_move(line)) continue;
            slot = announced_slot(line);
            if (slot == 0) r.failure = "not a legal move: '" + line + "'";
            if (slot == 0) break;
        }
        if (slot == 0) break;
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
        if (took > r.longest_move) r.longest_move = took;
        if (r.plies < 80) r.first_control[r.plies % 2] += took;
        redo_limit = game_ply;
        play_move(slot);
        set_sides();
        generate_moves(SELECT_ALL, 1);
        r.plies++;
        r.state = game_state();
        if (r.state >= STATE_ENGINE_MATES) break; // mate, stalemate or draw ends the game
    }
    r.exit_status = stop_process(e);
    return r;
}

TEST(SearchGame, FastMovesMakeCompleteLegalGames) {
    // Forty moves in two seconds, topped up every ten moves: a few dozen milliseconds a move.
    // No pondering (ez), so that every YM finds the engine waiting; the second game shows its thinking.
    const std::vector<std::string> openings[] = {{}, {"d2-d4", "d7-d5", "c2-c4"}};
    const int max_plies = 300;
    for (int game = 0; game < 2; game++) {
        SCOPED_TRACE(game);
        std::vector<std::string> settings = {"tl 2", "ml 40", "ez"};
        if (game == 1) settings.push_back("db");
        GameResult r = self_play(settings, max_plies, 10000, openings[game]);
        EXPECT_EQ(r.failure, "");
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_GT(r.plies, 0);
        EXPECT_TRUE(r.state >= STATE_ENGINE_MATES || r.plies == max_plies) << "state " << r.state;
        printf("game %d: %d plies, state %d, longest move %.2f s\n", game, r.plies, r.state, r.longest_move);
    }
}

TEST(SearchGame, AFixedTimePerMoveIsUsedButNeverOverstepped) {
    // Ten seconds a move: the search stops at the reserve, half a second before the ten.
    // No pondering (ez), so that the time from YM to the move is the search's alone, and no
    // book (-b): a book list cut at random to one move ends after three iterations.
    GameResult r = self_play({"tl 10", "ml 1", "ez"}, 3, 15000, {}, {"-b"});
    printf("longest move %.3f s\n", r.longest_move);
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_LT(r.longest_move, 10.0);
    EXPECT_GT(r.longest_move, 9.0);
}

// Whole games at the controls of the issue take minutes: run them with ZORNET_LONG_GAMES=1.
TEST(SearchGame, WholeGamesAtRealControlsKeepTheClockAboveZero) {
    if (!getenv("ZORNET_LONG_GAMES")) GTEST_SKIP() << "set ZORNET_LONG_GAMES=1 to play the long games";
    GameResult fixed = self_play({"tl 10", "ml 1"}, 60, 15000); // ten seconds a move are used
    EXPECT_EQ(fixed.failure, "");
    EXPECT_LT(fixed.longest_move, 10.0);
    GameResult control = self_play({"tl 60", "ml 40"}, 300, 65000);
    EXPECT_EQ(control.failure, "");
    EXPECT_LT(control.longest_move, 60.0);
    EXPECT_LT(control.first_control[0], 60.0); // each side's forty moves fit its sixty seconds
    EXPECT_LT(control.first_control[1], 60.0);
    printf("TL 10 / ML 1: %d plies, longest move %.2f s; TL 60 / ML 40: %d plies, first forty moves %.1f s "
           "and %.1f s\n",
           fixed.plies, fixed.longest_move, control.plies, control.first_control[0],
           control.first_control[1]);
}

// Waits for the next announced move; returns its line ("" when none came in time).
static std::string next_move_line(EngineProcess &e, int timeout_ms) {
    std::string line;
    while (read_line(e, line, timeout_ms))
        if (!not_a_move(line)) return line;
    return "";
}

// Counts the lines of the run's log that equal the text.
static int log_count(const EngineProcess &e, const std::string &text) {
    FILE *f = fopen((e.dir + "/zornet.log").c_str(), "r");
    if (!f) return -1;
    char line[512];
    int n = 0;
    while (fgets(line, sizeof line, f))
        n += text + "\n" == line;
    fclose(f);
    return n;
}

// Waits until the log holds at least n such lines (or five seconds pass), then a little longer; returns the
// count.
static int settled_log_count(const EngineProcess &e, const std::string &text, int n) {
    for (int waited = 0; waited < 5000 && log_count(e, text) < n; waited += 20)
        usleep(20000);
    usleep(200000);
    return log_count(e, text);
}

// Returns the n-th move of the variation in an analysis announcement ('e2-e4   05  e2e4 e7e5   +0.10').
static std::string variation_move(const std::string &line, int n) {
    static const std::regex coordinate(R"([a-h][1-8][a-h][1-8])");
    int i = 0;
    for (std::sregex_iterator it(line.begin(), line.end(), coordinate), end; it != end; ++it)
        if (i++ == n) return it->str();
    return "";
}

TEST(SearchGame, TypingThePredictedReplyUsesThePonderSearchAndAnotherReplyStartsAfresh) {
    for (bool hit : {true, false}) {
        SCOPED_TRACE(hit ? "hit" : "miss");
        EngineProcess e;
        // No book: a book move's search can end after one iteration, with no reply to predict.
        ASSERT_TRUE(start_process(e, {"-l", "-b"}));
        send_line(e, "an");
        send_line(e, "tl 60"); // a budget of a second or two
        send_line(e, "ym");
        std::string first = next_move_line(e, 10000);
        ASSERT_NE(first, "");
        std::string predicted = variation_move(first, 1);
        ASSERT_NE(predicted, "") << first;
        // The engine is pondering on the predicted reply now: its second new search.
        EXPECT_EQ(settled_log_count(e, "Clearing history.", 2), 2);
        std::string reply = predicted;
        if (!hit) {
            // Any other legal reply of black: take one from a fresh list of the position.
            start_engine();
            setup_position("startpos");
            play_game_move(variation_move(first, 0).c_str());
            for (int s = 1; s <= ply_count[0] && reply == predicted; s++) {
                MoveRecord m = *move_stack[s];
                reply = move_name(m);
            }
        }
        send_line(e, reply.substr(0, 2) + "-" + reply.substr(2)); // the console reads 'e7-e5'
        std::string second = next_move_line(e, 10000);
        EXPECT_NE(second, "");
        // Then it ponders on its next expected reply: one more new search.
        EXPECT_EQ(settled_log_count(e, "Clearing history.", hit ? 3 : 4), hit ? 3 : 4);
        EXPECT_EQ(stop_process(e), 0);
    }
}

TEST(SearchGame, InputDuringASearchStopsItAndIsActedOn) {
    EngineProcess e;
    ASSERT_TRUE(start_process(e, {}));
    send_line(e, "ez");     // no pondering
    send_line(e, "tl 600"); // a budget of several seconds
    send_line(e, "ym");
    usleep(500000);
    auto asked = std::chrono::steady_clock::now();
    send_line(e, "ym"); // move now
    std::string line = next_move_line(e, 20000);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    start_engine();
    setup_position("startpos");
    EXPECT_NE(announced_slot(line), 0) << line;
    EXPECT_LT(took, 2.0 + ANSWER_SLACK_MS / 1000.0);
    EXPECT_EQ(stop_process(e), 0);
}

TEST(SearchGame, TheAnnouncementShowsTheMateDistance) {
    struct Row {
        const char *fen, *shown;
    };
    const Row rows[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w", "mate in 1"},
        {"7k/8/5K2/8/8/8/8/R7 w", "mate in 2"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.fen);
        EngineProcess e;
        ASSERT_TRUE(start_process(e, {}));
        send_line(e, "an");
        send_line(e, std::string("po ") + row.fen);
        send_line(e, "ym");
        std::string line = next_move_line(e, 10000);
        EXPECT_NE(line.find(row.shown), std::string::npos) << line;
        EXPECT_EQ(stop_process(e), 0);
    }
}
