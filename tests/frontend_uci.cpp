// The UCI front end: the position set-up in this process, and the built program
// through pipes, transcripts compared exactly, and a running engine talked to line by
// line for what must happen while it searches (isready, stop, ponderhit, held lines).
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/codes.h"
#include "frontend/main_loop.h"
#include "frontend/uci.h"
#include "notation/forsyth.h"
#include "position/board.h"
#include "position/game.h"
#include "search/budget.h"
#include "search/clock.h"
#include "search/hash_table.h"
#include "search/levels.h"
#include "tests/frontend_capture.h"
#include "tests/move_text.h"
#include "tests/position_support.h"
#include "tests/process.h"
#include "tests/test_support.h"

namespace {

// The options after Hash, Ponder and OwnBook, as "uci" lists them.
const std::string MORE_OPTIONS = "option name Move Overhead type spin default 30 min 0 max 5000\n"
                                 "option name MultiPV type spin default 1 min 1 max 64\n"
                                 "option name UCI_AnalyseMode type check default false\n"
                                 "option name UCI_LimitStrength type check default false\n"
                                 "option name UCI_Elo type spin default " +
                                 std::to_string(LEVEL_MAX_ELO) + " min " + std::to_string(LEVEL_MIN_ELO) +
                                 " max " + std::to_string(LEVEL_MAX_ELO) +
                                 "\n"
                                 "option name Search type combo default classic var classic var strong\n";
const std::string IDENTITY = "id name ZORNET 2016\n"
                             "id author the ZORNET developers\n"
                             "option name Hash type spin default 128 min 1 max 1024\n"
                             "option name Clear Hash type button\n"
                             "option name Ponder type check default true\n"
                             "option name OwnBook type check default true\n" +
                             MORE_OPTIONS + "uciok\n";

// Tells whether a line is one of the lines a UCI engine writes.
bool uci_line(const std::string &line) {
    static const std::regex form(
        R"(^(id (name|author) .+|option name [\w ]+ type ((spin|check) default \w+( min \d+ max \d+)?|button|combo default \w+( var \w+)+)|uciok|readyok)"
        R"(|bestmove ([a-h][1-8][a-h][1-8][nbrq]?( ponder [a-h][1-8][a-h][1-8][nbrq]?)?|0000))"
        R"(|info depth \d+ seldepth \d+ score (cp|mate) -?\d+ nodes \d+ nps \d+ hashfull \d+ time \d+)"
        R"(( pv( [a-h][1-8][a-h][1-8][nbrq]?)+)?)"
        R"(|info depth \d+ currmove [a-h][1-8][a-h][1-8][nbrq]? currmovenumber \d+)"
        R"(|info string .+)$)");
    return std::regex_match(line, form);
}

// A running engine in UCI mode (no book unless asked), with every line it wrote kept.
struct Uci {
    EngineProcess e;
    std::vector<std::string> seen;
    bool started;
    explicit Uci(const std::vector<std::string> &args = {"uci", "-b"}) { started = start_process(e, args); }
    ~Uci() {
        if (started) stop_process(e);
    }
    void send(const std::string &line) { send_line(e, line); }
    // Reads lines until one starts with the prefix (that line in last); false when none came in time.
    bool until(const std::string &prefix, int timeout_ms, std::string *last = nullptr) {
        auto start = std::chrono::steady_clock::now();
        std::string line;
        for (;;) {
            long left = timeout_ms - ms_since(start);
            if (left <= 0 || !read_line(e, line, (int)left)) return false;
            seen.push_back(line);
            if (line.compare(0, prefix.size(), prefix) == 0) {
                if (last) *last = line;
                return true;
            }
        }
    }
    // Tells whether nothing at all comes for a while.
    bool quiet_for(int ms) {
        std::string line;
        if (!read_line(e, line, ms)) return true;
        seen.push_back(line);
        return false;
    }
    // Returns the lines seen that start with the prefix.
    std::vector<std::string> seen_with(const std::string &prefix) const {
        std::vector<std::string> out;
        for (const std::string &l : seen)
            if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
        return out;
    }
};

// Returns the move (and the ponder move) of a bestmove line.
std::vector<std::string> best_words(const std::string &line) {
    std::vector<std::string> words;
    std::smatch m;
    if (std::regex_match(line, m, std::regex(R"(^bestmove (\S+)(?: ponder (\S+))?$)"))) {
        words.push_back(m[1]);
        if (m[2].matched) words.push_back(m[2]);
    }
    return words;
}

// Returns the deepest depth of the info lines seen.
int deepest(const std::vector<std::string> &lines) {
    int depth = 0;
    for (const std::string &l : lines) {
        std::smatch m;
        if (std::regex_search(l, m, std::regex(R"(^info depth (\d+) )")))
            depth = std::max(depth, std::stoi(m[1]));
    }
    return depth;
}

// Runs UCI lines in this process as the program reads them, its output captured.
std::string uci_lines(const std::vector<std::string> &lines) {
    OutputCapture capture;
    begin_capture(capture);
    for (const std::string &l : lines) {
        // Each code as the main loop plays it: a set-up, then the moves of the position one by one.
        for (int code = uci_command((l + "\n").c_str()); code != 0; code = uci_next_move()) {
            act_on(code);
            end_turn();
        }
    }
    return end_capture(capture);
}

// Puts the process back out of UCI mode, the clock stopped.
struct UciModeInProcess {
    UciModeInProcess() {
        setup_position("startpos");
        uci_mode = protocol_mode = true;
    }
    ~UciModeInProcess() {
        uci_mode = protocol_mode = false;
        engine_side = 0;
        game_flags &= ~GF_SHOW_BOARD;
        clock_command(CLOCK_STOP, 0);
        setup_position("startpos");
    }
};

} // namespace

TEST(FrontendUci, PositionSetUpHonoursTheFenAndPlaysTheMoves) {
    UciModeInProcess mode;
    const struct {
        const char *line;
        const char *placement; // the board afterwards, FEN placement
        int colour;            // the side to move afterwards
        std::vector<std::string> legal, illegal;
        const char *output;
    } rows[] = {
        {"position startpos moves e2e4 e7e5 g1f3",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w",
         BLACK,
         {"b8c6"},
         {},
         ""},
        // Castling as the field says: white keeps only its king's side, black only its queen's.
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1",
         "r3k2r/8/8/8/8/8/8/R3K2R w",
         WHITE,
         {"e1g1"},
         {"e1c1"},
         ""},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1 moves e1g1",
         "r3k2r/8/8/8/8/8/8/R4RK1 w",
         BLACK,
         {"e8c8"},
         {"e8g8"},
         ""},
        // A move that is not legal ends the moves there.
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1 moves e1c1 e8c8",
         "r3k2r/8/8/8/8/8/8/R3K2R w",
         WHITE,
         {"e1g1"},
         {"e1c1"},
         "info string illegal move e1c1\n"},
        // En passant on the first move, as the field allows it, for either side to move.
        {"position fen rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR w",
         BLACK,
         {"d4e3", "d4d3"},
         {},
         ""},
        {"position fen rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 moves d4e3",
         "rnbqkbnr/ppp1pppp/8/8/8/4p3/PPPP1PPP/RNBQKBNR w",
         WHITE,
         {"d2e3", "f2e3"},
         {},
         ""},
        {"position fen rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
         "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR w",
         BLACK,
         {"d4d3"},
         {"d4e3"},
         ""},
        {"position fen rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 1 moves d5e6",
         "rnbqkbnr/pppp1ppp/4P3/8/8/8/PPP1PPPP/RNBQKBNR w",
         BLACK,
         {"d7e6", "f7e6"},
         {},
         ""},
        // Promotions name their piece; a missing one is a queen.
        {"position fen 8/4P3/8/8/8/p7/k7/4K3 w - - 0 1 moves e7e8n",
         "4N3/8/8/8/8/p7/k7/4K3 w",
         BLACK,
         {},
         {},
         ""},
        {"position fen 8/4P3/8/8/8/p7/k7/4K3 w - - 0 1 moves e7e8",
         "4Q3/8/8/8/8/p7/k7/4K3 w",
         BLACK,
         {},
         {},
         ""},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(uci_lines({r.line}), r.output) << r.line;
        EXPECT_STREQ(forsyth_text(board, 1), r.placement) << r.line;
        EXPECT_EQ(side_to_move->colour, r.colour) << r.line;
        for (const std::string &m : r.legal)
            EXPECT_NE(game_slot(m.c_str()), 0) << r.line << ": " << m;
        for (const std::string &m : r.illegal)
            EXPECT_EQ(game_slot(m.c_str()), 0) << r.line << ": " << m;
    }
    // A FEN that gives no position to play leaves the game as it was, and its moves unplayed.
    EXPECT_EQ(uci_lines({"position startpos moves e2e4"}), "");
    const std::string after_e4 = forsyth_text(board, 1);
    for (const char *line :
         {"position fen junk moves e7e5", "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
          "position fen 4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1", "position fen", "position fen moves"}) {
        EXPECT_EQ(uci_lines({line}), "info string illegal position\n") << line;
        EXPECT_EQ(forsyth_text(board, 1), after_e4) << line;
    }
    // Neither a start nor a FEN: nothing changes.
    EXPECT_EQ(uci_lines({"position", "position e2e4", "position startpos e7e5"}), "");
    EXPECT_STREQ(forsyth_text(board, 1), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w");
}

TEST(FrontendUci, HashSizeGoesThroughTheTableSizing) {
    UciModeInProcess mode;
    long saved = hash_size;
    // A value past the range is clamped and one that is no number ignored, each said so.
    const struct {
        const char *line;
        long entries;
        const char *answer;
    } rows[] = {
        {"setoption name Hash value 16", 16 * 131072, ""},
        {"setoption name hash value 1", 1000000, ""},
        {"setoption name Hash value 0", 1000000, "info string Hash 0 is out of range 1..1024: set to 1\n"},
        {"setoption name Hash value 32", 32 * 131072, ""},
        {"setoption name Hash value x", 32 * 131072,
         "info string Hash needs a number from 1 to 1024: \"x\" ignored\n"},
        {"setoption name Hash", 32 * 131072,
         "info string Hash needs a number from 1 to 1024: \"\" ignored\n"},
        {"setoption name Hash value 16 MB", 32 * 131072,
         "info string Hash needs a number from 1 to 1024: \"16 MB\" ignored\n"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(uci_lines({r.line}), r.answer) << r.line;
        EXPECT_EQ(hash_size, r.entries) << r.line;
    }
    hash_allocate(saved > 0 ? saved : -1);
}

TEST(FrontendUci, HandshakeModesAndSilentLines) {
    const struct {
        std::vector<std::string> args;
        std::string input, output;
    } rows[] = {
        // The first line "uci" chooses UCI mode, or the argument in any case.
        {{}, "uci\nisready\n", IDENTITY + "readyok\n"},
        {{}, "UCI\n", IDENTITY},
        {{"uci"}, "isready\n", "readyok\n"},
        {{"Uci"}, "uci\n", IDENTITY},
        // The options show the settings of the command line.
        {{"uci", "-b", "-h64"},
         "uci\n",
         "id name ZORNET 2016\nid author the ZORNET developers\n"
         "option name Hash type spin default 64 min 1 max 1024\noption name Clear Hash type button\n"
         "option name Ponder type check default true\noption name OwnBook type check default false\n" +
             MORE_OPTIONS + "uciok\n"},
        // One name: the one the xboard protocol gives, or the -n name.
        {{"uci", "-nMy Engine"}, "uci\n", "id name My Engine\n" + IDENTITY.substr(IDENTITY.find('\n') + 1)},
        // Unknown words are skipped and the rest of the line read; commands that need no answer give none.
        {{"uci"}, "foo\njoho isready\ndebug on\nregister later\nucinewgame\nstop\nponderhit\n", "readyok\n"},
        {{"uci"},
         "setoption name Ponder value false\nsetoption name OwnBook value true\nsetoption name "
         "UCI_AnalyseMode "
         "value true\nsetoption name Clear Hash\nsetoption name Move Overhead value 100\n",
         ""},
        // An unknown option, or a value that does not fit, is answered with what was ignored or clamped.
        {{"uci"},
         "setoption name Foo\nsetoption name Ponder value maybe\nsetoption name Move Overhead value 9999\n"
         "setoption value 3\n",
         "info string no option named \"Foo\": ignored\ninfo string Ponder needs true or false: \"maybe\" "
         "ignored\ninfo string Move Overhead 9999 is out of range 0..5000: set to 5000\n"
         "info string setoption without a name ignored\n"},
        {{"uci"},
         "setoption name Search value fast\n",
         "info string Search needs classic or strong: \"fast\" ignored\n"},
        {{"uci"},
         "setoption name Search value strong\nuci\n",
         IDENTITY.substr(0, IDENTITY.find("option name Search")) +
             "option name Search type combo default strong var classic var strong\nuciok\n"},
        // A tester's mask is the default shown, and a third choice.
        {{"uci"},
         "setoption name Search value classic+check\nuci\n",
         IDENTITY.substr(0, IDENTITY.find("option name Search")) +
             "option name Search type combo default 0x0001 var classic var strong var 0x0001\nuciok\n"},
        // UCI mode never goes back: protocol and console words are unknown words.
        {{"uci"}, "xboard\nprotover 2\nping 1\nhelp\nisready\n", "readyok\n"},
    };
    for (const auto &r : rows) {
        ProgramRun run = run_piped(r.args, r.input);
        EXPECT_EQ(run.output, r.output) << r.input;
        EXPECT_EQ(run.status, 0) << r.input;
    }
}

TEST(FrontendUci, TheSearchOptionSetsTheProfile) {
    // The same fixed-depth search under each profile: a step changes the tree, classic restores it.
    auto nodes_after = [](const std::string &setting) {
        Uci u;
        if (!u.started) return std::string();
        u.send(setting + "position startpos moves e2e4 e7e5\ngo depth 6");
        if (!u.until("bestmove ", 20000)) return std::string();
        std::string last = u.seen[u.seen.size() - 2];
        size_t at = last.find(" nodes ");
        return at == std::string::npos ? std::string() : last.substr(at, last.find(' ', at + 7) - at);
    };
    std::string plain = nodes_after("");
    ASSERT_FALSE(plain.empty());
    EXPECT_NE(nodes_after("setoption name Search value classic+check\n"), plain);
    EXPECT_EQ(nodes_after("setoption name Search value classic+check\nsetoption name Search value classic\n"),
              plain);
}

TEST(FrontendUci, DepthSearchGivesInfoLinesAndOneLegalBestmove) {
    Uci u;
    ASSERT_TRUE(u.started);
    u.send("position startpos moves e2e4 e7e5\ngo depth 6");
    std::string last;
    ASSERT_TRUE(u.until("bestmove ", 20000, &last));
    EXPECT_TRUE(u.quiet_for(500)); // exactly one bestmove
    std::vector<std::string> info = u.seen_with("info depth ");
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(deepest(info), 6);
    for (const std::string &l : u.seen)
        EXPECT_TRUE(uci_line(l)) << l;
    // The move and the ponder move are legal where they are played.
    std::vector<std::string> best = best_words(last);
    ASSERT_EQ(best.size(), 2u) << last;
    setup_position("startpos");
    ASSERT_TRUE(play_line({"e2e4", "e7e5"}));
    EXPECT_NE(game_slot(best[0].c_str()), 0) << last;
    ASSERT_TRUE(play_line({best[0]}));
    EXPECT_NE(game_slot(best[1].c_str()), 0) << last;
}

TEST(FrontendUci, VariationsReplayWithTheirPromotionPieces) {
    // Every info line's variation is a line of legal moves from the position searched, with
    // the piece of each promotion and none on the promoted piece's later moves.
    const struct {
        const char *fen;
        bool promotes;
    } rows[] = {{"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", true},
                {"8/1P6/8/8/8/8/k5p1/4K3 b - - 0 1", true},
                {"r1bqk2r/ppp2ppp/2n2n2/3p4/2BPP3/5N2/PP1N1PPP/R2QK2R w KQkq - 0 9", false},
                {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", false}};
    Uci u;
    ASSERT_TRUE(u.started);
    for (const auto &r : rows) {
        const char *fen = r.fen;
        u.seen.clear();
        u.send(std::string("position fen ") + fen + "\ngo depth 7");
        ASSERT_TRUE(u.until("bestmove ", 20000)) << fen;
        std::vector<std::string> info = u.seen_with("info depth ");
        ASSERT_FALSE(info.empty()) << fen;
        bool promoted = false;
        for (const std::string &l : info) {
            size_t at = l.find(" pv ");
            ASSERT_NE(at, std::string::npos) << l;
            std::vector<std::string> moves;
            std::istringstream words(l.substr(at + 4));
            for (std::string w; words >> w;) {
                moves.push_back(w);
                promoted = promoted || w.size() == 5;
            }
            setup_position(fen);
            EXPECT_TRUE(play_line(moves)) << fen << "\n" << l;
        }
        if (r.promotes) {
            EXPECT_TRUE(promoted) << fen;
        }
    }
}

TEST(FrontendUci, SearchLimitsScoresAndSearchmoves) {
    const struct {
        const char *lines;
        std::regex best; // the bestmove line
        std::regex info; // the last info line
    } rows[] = {
        // Mate in one, being mated, a queen up: UCI units.
        {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo depth 3", std::regex("^bestmove a1a8$"),
         std::regex("^info depth 1 seldepth \\d+ score mate 1 .* pv a1a8$")},
        {"position fen 8/8/8/8/8/6k1/P4q2/7K w - - 0 1\ngo depth 4", std::regex("^bestmove a2a[34].*"),
         std::regex("^info depth \\d+ seldepth \\d+ score mate -1 .*")},
        {"position fen 4k3/8/8/8/8/8/8/3QK3 w - - 0 1\ngo depth 2", std::regex("^bestmove .*"),
         std::regex("^info depth 2 seldepth \\d+ score cp (9\\d\\d|[1-4]\\d\\d\\d) .*")},
        // Only the moves asked for; a list of none of them leaves every move.
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\ngo depth 2 searchmoves e1c1",
         std::regex("^bestmove e1c1( .*)?$"), std::regex(".* pv e1c1.*")},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1\ngo depth 2 searchmoves e1c1 a1a2",
         std::regex("^bestmove a1a2( .*)?$"), std::regex(".*")},
        {"position fen rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\ngo depth 3 searchmoves "
         "d4e3",
         std::regex("^bestmove d4e3( .*)?$"), std::regex(".*")},
        {"position fen rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\ngo depth 1 searchmoves "
         "d4e3",
         std::regex("^bestmove (?!d4e3).*"), std::regex(".*")},
        // No legal move: the null move.
        {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1 moves a1a8\ngo depth 3",
         std::regex("^bestmove 0000$"), std::regex(".*")},
        {"position fen k7/8/1Q6/8/8/8/8/7K b - - 0 1\ngo wtime 1000 btime 1000",
         std::regex("^bestmove 0000$"), std::regex(".*")},
    };
    Uci u;
    ASSERT_TRUE(u.started);
    for (const auto &r : rows) {
        u.seen.clear();
        u.send(r.lines);
        std::string last;
        ASSERT_TRUE(u.until("bestmove ", 20000, &last)) << r.lines;
        EXPECT_TRUE(std::regex_match(last, r.best)) << r.lines << "\n" << last;
        std::vector<std::string> info = u.seen_with("info depth ");
        std::string last_info = info.empty() ? "" : info.back();
        EXPECT_TRUE(std::regex_match(last_info, r.info)) << r.lines << "\n" << last_info;
    }
    EXPECT_TRUE(u.quiet_for(300));
    // A node limit stops the iteration where it stands.
    u.seen.clear();
    u.send("position startpos\ngo nodes 3000");
    ASSERT_TRUE(u.until("bestmove ", 20000));
    long most = 0;
    for (const std::string &l : u.seen_with("info depth ")) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(l, m, std::regex(" nodes (\\d+) "))) << l;
        most = std::max(most, std::stol(m[1]));
    }
    EXPECT_GE(most, 3000);
    EXPECT_LT(most, 3500);
}

TEST(FrontendUci, IsreadyWhileSearchingAndStopAfterInfinite) {
    Uci u;
    ASSERT_TRUE(u.started);
    u.send("position startpos\ngo infinite");
    EXPECT_TRUE(u.until("info depth 5 ", 5000));
    auto asked = std::chrono::steady_clock::now();
    u.send("isready");
    ASSERT_TRUE(u.until("readyok", 1000 + ANSWER_SLACK_MS));
    EXPECT_LT(ms_since(asked), 500 + ANSWER_SLACK_MS);
    // The search goes on undisturbed: a deeper iteration follows (however long the one under way
    // takes on a loaded machine), and no move until "stop".
    int before = deepest(u.seen);
    EXPECT_TRUE(u.until("info depth " + std::to_string(before + 1) + " ", 10000 + ANSWER_SLACK_MS));
    EXPECT_TRUE(u.seen_with("bestmove").empty());
    asked = std::chrono::steady_clock::now();
    u.send("stop");
    std::string last;
    ASSERT_TRUE(u.until("bestmove ", 2000 + ANSWER_SLACK_MS, &last));
    EXPECT_LT(ms_since(asked), 500 + ANSWER_SLACK_MS);
    EXPECT_GT(deepest(u.seen), before);
    EXPECT_EQ(best_words(last).size(), 2u) << last;
    EXPECT_TRUE(u.quiet_for(300));
    // An infinite search that ends by itself (a mate in one) waits for "stop" all the same.
    u.send("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo infinite");
    EXPECT_FALSE(u.until("bestmove", 700));
    u.send("stop");
    ASSERT_TRUE(u.until("bestmove ", 1000 + ANSWER_SLACK_MS, &last));
    EXPECT_EQ(last, "bestmove a1a8");
    for (const std::string &l : u.seen)
        EXPECT_TRUE(uci_line(l)) << l;
}

TEST(FrontendUci, PonderThenPonderhitOrStop) {
    Uci u;
    ASSERT_TRUE(u.started);
    // Pondering: no move until "ponderhit", then the engine's own search ends in its time.
    u.send("position startpos moves e2e4 e7e5 g1f3 b8c6\ngo ponder wtime 3000 btime 3000");
    EXPECT_FALSE(u.until("bestmove", 800));
    auto asked = std::chrono::steady_clock::now();
    u.send("ponderhit");
    std::string last;
    ASSERT_TRUE(u.until("bestmove ", 3000 + ANSWER_SLACK_MS, &last));
    EXPECT_LT(ms_since(asked), 1000 + ANSWER_SLACK_MS);
    setup_position("startpos");
    ASSERT_TRUE(play_line({"e2e4", "e7e5", "g1f3", "b8c6"}));
    ASSERT_FALSE(best_words(last).empty()) << last;
    EXPECT_NE(game_slot(best_words(last)[0].c_str()), 0) << last;
    // A ponder miss: "stop" ends it with a move all the same.
    u.send("position startpos moves e2e4 e7e5\ngo ponder wtime 3000 btime 3000");
    EXPECT_FALSE(u.until("bestmove", 500));
    u.send("stop");
    ASSERT_TRUE(u.until("bestmove ", 1000 + ANSWER_SLACK_MS, &last));
    // A ponder search that ended by itself answers at "ponderhit".
    u.send("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo ponder wtime 3000 btime 3000");
    EXPECT_FALSE(u.until("bestmove", 500));
    u.send("ponderhit");
    ASSERT_TRUE(u.until("bestmove ", 1000 + ANSWER_SLACK_MS, &last));
    EXPECT_EQ(last, "bestmove a1a8");
    EXPECT_TRUE(u.quiet_for(300));
    EXPECT_EQ(u.seen_with("bestmove").size(), 3u);
}

TEST(FrontendUci, LinesDuringASearchWaitForItsMove) {
    Uci u;
    ASSERT_TRUE(u.started);
    // A new position and go without "stop": the first search names its move, then the second runs.
    u.send("position startpos\ngo infinite");
    ASSERT_TRUE(u.until("info depth 4 ", 5000));
    u.send("position startpos moves d2d4\ngo depth 3");
    std::string first, second;
    ASSERT_TRUE(u.until("bestmove ", 2000, &first));
    ASSERT_TRUE(u.until("bestmove ", 5000, &second));
    EXPECT_TRUE(u.quiet_for(300));
    setup_position("startpos");
    ASSERT_FALSE(best_words(first).empty());
    EXPECT_NE(game_slot(best_words(first)[0].c_str()), 0) << first;
    ASSERT_TRUE(play_line({"d2d4"}));
    ASSERT_FALSE(best_words(second).empty());
    EXPECT_NE(game_slot(best_words(second)[0].c_str()), 0) << second;
    // "quit" ends a running search and the program at once.
    u.send("go infinite");
    ASSERT_TRUE(u.until("info depth 3 ", 5000));
    auto asked = std::chrono::steady_clock::now();
    u.send("quit");
    EXPECT_EQ(end_input_and_wait(u.e, 2000 + ANSWER_SLACK_MS), 0);
    EXPECT_LT(ms_since(asked), 1000 + ANSWER_SLACK_MS);
    u.started = false;
    // Also when a table of a gigabyte waits for the search's end: it is never made.
    Uci v;
    ASSERT_TRUE(v.started);
    v.send("go infinite");
    ASSERT_TRUE(v.until("info depth 3 ", 5000));
    asked = std::chrono::steady_clock::now();
    v.send("setoption name Hash value 1024\nquit");
    EXPECT_EQ(end_input_and_wait(v.e, 2000 + ANSWER_SLACK_MS), 0);
    EXPECT_LT(ms_since(asked), 1000 + ANSWER_SLACK_MS);
    v.started = false;
}

TEST(FrontendUci, MoveTimeAndClocks) {
    Uci u;
    ASSERT_TRUE(u.started);
    const struct {
        const char *lines;
        long low, high; // ms to the bestmove
    } rows[] = {
        {"position startpos\ngo movetime 1000", 800, 1300},
        {"position startpos moves e2e4\ngo wtime 100000 btime 2000 binc 0", 0, 600},
        {"position startpos moves e2e4\ngo wtime -5 btime -5", 0, 300},
        {"position startpos\ngo wtime 0 btime 0 winc 0 binc 0", 0, 300},
        // The moves to the next control share the clock out: one move left gets much more than fifty.
        {"position startpos\ngo wtime 3000 btime 3000", 0, 400},
        {"position startpos\ngo wtime 3000 btime 3000 movestogo 1", 250, 3000},
    };
    for (const auto &r : rows) {
        auto asked = std::chrono::steady_clock::now();
        u.send(r.lines);
        std::string last;
        ASSERT_TRUE(u.until("bestmove ", 35000, &last)) << r.lines;
        long took = ms_since(asked);
        EXPECT_GE(took, r.low) << r.lines;
        EXPECT_LE(took, r.high + ANSWER_SLACK_MS) << r.lines;
        EXPECT_FALSE(best_words(last).empty()) << last;
    }
}

TEST(FrontendUci, BadInputNeverCrashes) {
    std::string long_junk = std::string(5000, 'x');
    std::string long_game = "position startpos moves";
    while (long_game.size() < 5000)
        long_game += " g1f3 g8f6 f3g1 f6g8";
    std::string too_long = "position startpos moves" + std::string(40000, ' ') + "e2e4";
    const struct {
        std::string input;
        std::string output;
    } rows[] = {
        {"position fen junk\n", "info string illegal position\n"},
        {"position startpos moves e2e5\n", "info string illegal move e2e5\n"},
        {"position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4\n", "info string illegal position\n"},
        {"position startpos moves\nposition\nposition fen \x01\x02\n", "info string illegal position\n"},
        {long_junk + "\n", ""},
        {"position " + long_junk + "\n", ""},
        {"setoption " + long_junk + "\nsetoption name " + long_junk + " value " + long_junk + "\n",
         "info string setoption without a name ignored\ninfo string no option named \"" +
             long_junk.substr(0, 63) + "\": ignored\n"},
        {"position fen " + long_junk + "\n", "info string illegal position\n"},
        {long_game + "\n", ""},
        {too_long + "\n", ""},
        {"setoption\nsetoption name\nsetoption name Hash value\nsetoption name Ponder value maybe\n",
         "info string setoption without a name ignored\ninfo string setoption without a name ignored\n"
         "info string Hash needs a number from 1 to 1024: \"\" ignored\n"
         "info string Ponder needs true or false: \"maybe\" ignored\n"},
        {"\n\t\r\n  \n", ""},
    };
    for (const auto &r : rows) {
        Uci u;
        ASSERT_TRUE(u.started);
        u.send(r.input + "isready");
        ASSERT_TRUE(u.until("readyok", 5000)) << r.input.substr(0, 80);
        std::string said;
        for (const std::string &l : u.seen)
            if (l != "readyok") said += l + "\n";
        EXPECT_EQ(said, r.output) << r.input.substr(0, 80);
    }
    // Bad numbers in a "go" still give a legal move.
    for (const char *go :
         {"go wtime -5 btime -5", "go depth x movetime 200", "go nodes -1", "go movetime 0", "go depth 0",
          "go depth 999999999999999999999 movetime 200", "go searchmoves movetime 200",
          "go searchmoves zz e9e9 depth 2", "go wtime 99999999999999999999 btime 1 movestogo -3 depth 2",
          "go infinite ponder depth 1"}) {
        Uci u;
        ASSERT_TRUE(u.started);
        u.send(std::string("position startpos moves e2e4\n") + go);
        std::string last;
        if (std::string(go).find("infinite") != std::string::npos) {
            EXPECT_FALSE(u.until("bestmove", 500)) << go;
            u.send("stop");
        }
        ASSERT_TRUE(u.until("bestmove ", 10000, &last)) << go;
        setup_position("startpos");
        ASSERT_TRUE(play_line({"e2e4"}));
        ASSERT_FALSE(best_words(last).empty()) << go << ": " << last;
        EXPECT_NE(game_slot(best_words(last)[0].c_str()), 0) << go << ": " << last;
    }
}

TEST(FrontendUci, MoveOverheadComesOffEveryClockTheGuiSends) {
    UciModeInProcess mode;
    SearchLimits saved = search_limits;
    const struct {
        const char *lines;
        long own, other;
    } rows[] = {
        {"go wtime 1000 btime 2000", 970, 1970}, // the default: 30 ms a move
        {"setoption name Move Overhead value 900\ngo wtime 1000 btime 2000", 100, 1100},
        {"setoption name Move Overhead value 2000\ngo wtime 1000 btime 3000", 0, 1000},
        {"setoption name Move Overhead value 0\ngo wtime 1000 btime 2000", 1000, 2000},
    };
    for (const auto &r : rows) {
        std::istringstream lines(r.lines);
        for (std::string l; std::getline(lines, l);)
            uci_command((l + "\n").c_str()); // "go" only hands over its limits here
        EXPECT_EQ(search_limits.own_clock_ms, r.own) << r.lines;
        EXPECT_EQ(search_limits.other_clock_ms, r.other) << r.lines;
    }
    uci_command("setoption name Move Overhead value 30\n");
    uci_command("stop\n");
    set_search_limits(saved);
}

TEST(FrontendUci, ALongSearchNamesItsCurrentMoveOnceASecond) {
    Uci u;
    ASSERT_TRUE(u.started);
    u.send("position startpos\ngo movetime 3500");
    ASSERT_TRUE(u.until("bestmove ", 10000 + ANSWER_SLACK_MS));
    std::vector<std::string> current = u.seen_with("info depth ");
    int lines = 0;
    static const std::regex form(R"(^info depth \d+ currmove ([a-h][1-8][a-h][1-8]) currmovenumber (\d+)$)");
    for (const std::string &l : current) {
        std::smatch m;
        if (!std::regex_match(l, m, form)) continue;
        lines++;
        setup_position("startpos");
        EXPECT_NE(game_slot(m[1].str().c_str()), 0) << l;
        EXPECT_GE(std::stoi(m[2]), 1);
        EXPECT_LE(std::stoi(m[2]), 20);
    }
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 4); // not before the first second, then at most once a second
}
