// The game files: the .POS script, PGN records (checked by Debian's pgn-extract as an
// independent reader) and the listing; round trips, exact texts and bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/codes.h"
#include "common/ports.h"
#include "notation/forsyth.h"
#include "notation/game_files.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/start_up.h"
#include "search/clock.h"
#include "search/search_state.h"
#include "tests/pgn_extract.h"
#include "tests/process.h"
#include "tests/test_support.h"

namespace {

// Brings the side pointers and the ply-0 list up to date, as the end of a turn does.
void prepare() {
    set_sides();
    turn_side = side_to_move;
    generate_moves(SELECT_ALL, 1);
    game_state();
}

// Starts a new game with the default settings and nothing given by the protocol.
void new_game() {
    start_engine();
    search_flags = 0;
    ply = root_ply = list_base = 0;
    new_position(CMD_NEW_GAME);
    engine_side = 0;
    game_comment[0] = game_result[0] = opponent_name[0] = 0;
    snprintf(program_name, sizeof program_name, "ZORNET");
    clock_command(CLOCK_STOP, 0);
    clock_command(CLOCK_RESET, 0);
    clock_command(DEFAULT_LEVEL_SECONDS, 1);
    clock_command(DEFAULT_LEVEL_SECONDS, 2);
    prepare();
}

// Sets up a FEN (or "startpos") as a new game; black to move: white passes first.
void set_up(const char *fen) {
    new_game();
    set_up_game(fen);
    prepare();
}

// Plays SAN words ("--" passes, "SQ:e4=" edits a square) into the game; the first word that
// names no move fails.
::testing::AssertionResult play(const std::string &moves) {
    std::istringstream words(moves);
    for (std::string w; words >> w;) {
        prepare();
        if (w.compare(0, 3, "SQ:") == 0) {
            char line[32];
            snprintf(line, sizeof line, "SQ %s", w.c_str() + 3);
            if (parse_command(line) != CMD_SQUARE) return ::testing::AssertionFailure() << "no edit " << w;
        } else if (w == "--") {
            start_list();
            play_move(finish_list());
        } else {
            int slot = parse_move(w.c_str());
            if (slot == 0) return ::testing::AssertionFailure() << "no move " << w << " at ply " << game_ply;
            redo_limit = game_ply;
            play_move(slot);
        }
    }
    prepare();
    return ::testing::AssertionSuccess();
}

// Writes a text file.
void write_file(const std::string &path, const std::string &text) {
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// Returns the date of the day as the PGN Date tag writes it.
std::string today() {
    time_t now = time(nullptr);
    struct tm day;
    localtime_r(&now, &day);
    char text[32];
    snprintf(text, sizeof text, "%d.%02d.%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return text;
}

// Returns the seven tags of a record with the date of the day.
std::string seven_tags(const std::string &white, const std::string &black, const std::string &result) {
    return "[Event \"*\"]\n[Site \"*\"]\n[Date \"" + today() + "\"]\n[Round \"-\"]\n[White \"" + white +
           "\"]\n[Black \"" + black + "\"]\n[Result \"" + result + "\"]\n";
}

// Runs a function in a directory (the game files are named relative to it), then comes back.
struct InDirectory {
    std::string saved;
    explicit InDirectory(const std::string &dir) {
        char cwd[4096];
        saved = getcwd(cwd, sizeof cwd) ? cwd : "/tmp";
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~InDirectory() {
        if (chdir(saved.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << saved;
    }
    InDirectory(const InDirectory &) = delete;
    InDirectory &operator=(const InDirectory &) = delete;
};

// Returns the moves of the game as (from, to, the flags a file keeps) for comparisons.
std::vector<std::string> game_moves() {
    std::vector<std::string> out;
    for (int i = 1; i < game_ply; i++) {
        const MoveRecord *m = get_move(game_ply - i);
        if (!m) continue; // made before a square edit: no longer part of the game
        uint32_t kept = m->flags & (MF_MARK | MF_NONE | MF_PROMO | MF_CASTLE | MF_EN_PASSANT);
        out.push_back(std::to_string(m->from) + "-" + std::to_string(m->to) + "/" + std::to_string(kept));
    }
    return out;
}

// A whole game of 82 plies (fairymax against itself) that repeats no position.
const char *const LONG_GAME =
    "c4 Nf6 Nc3 d5 cxd5 Nxd5 Nxd5 Qxd5 f4 c5 d3 Nc6 Nf3 Bg4 e4 Qh5 Be2 O-O-O O-O Qh6 Be3 e6 Ng5 "
    "Bxe2 Qxe2 Qg6 f5 exf5 Rxf5 Nd4 Bxd4 Rxd4 Nxf7 Rg8 Qf3 Be7 Qh3 Kc7 g4 Qb6 Qxh7 Qxb2 Rff1 "
    "Re8 Qxg7 Rb4 Ng5 Qxg7 Ne6+ Kc6 Nxg7 Rg8 Rf7 Bd6 a3 Rb3 d4 cxd4 Rc1+ Rc3 Rb1 d3 Rbxb7 Rc1+ "
    "Kg2 d2 e5 d1=Q exd6 Qxg4+ Kf2 Qd4+ Ke2 Rc2+ Kf3 Rf2+ Kg3 Rxg7+ Rxg7 Qf4+ Kh3 Rxh2#";

// Returns a diagram as the listing draws it from eight rows of piece letters ('.' empty), rank 8 first.
std::string diagram(const char *const rows[8]) {
    std::string out;
    for (int r = 0; r < 8; r++) {
        out += ':';
        for (int f = 0; f < 8; f++) {
            char c = rows[r][f];
            if (c == '.') c = (r + f) % 2 == 1 ? ':' : ' ';
            out += c;
            out += ':';
        }
        out += '\n';
    }
    return out;
}

} // namespace

// ---- The .POS script ------------------------------------------------------

TEST(GameFilesPos, TheExampleScriptByteForByte) {
    new_game();
    snprintf(game_comment, sizeof game_comment, "first try");
    ASSERT_TRUE(play("e4 e5 Nf3"));
    std::string dir = make_run_directory(), name = dir + "/game.POS";
    save_pos(name.c_str());
    EXPECT_EQ(read_file(name),
              "; first try\nTL 300\nML 101\nWT 300\nBT 300\nSP N\n e2-e4 \n e7-e5 \nNg1-f3 \n");
}

TEST(GameFilesPos, SaveThenLoadRestoresTheWholeGame) {
    const struct {
        const char *fen, *moves;
        const char *comment;
        int level_seconds, level_moves, white_clock, black_clock;
        std::vector<int> marked; // plies of marked moves
    } games[] = {
        {"startpos", "e4 e5 Nf3 Nc6 Bb5", "a comment with blanks  ", 60, 40, 50, 70, {2, 5}},
        // Set up with black to move and castling rights: the null move of white comes back too.
        {"r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R3K2R b KQkq - 0 1", "O-O-O O-O Qd4 Qe3", "", 300, 101, 12, 9, {3}},
        // Black to move in check: no position with white to move, so PO carries the side.
        {"4k3/5P2/8/8/8/8/8/4K3 b - - 0 1", "Kxf7 Kd2", "", 300, 101, 300, 300, {1}},
        // Promotions (one under), en passant, a passed move inside the game, checks.
        {"startpos", "e4 Nf6 e5 d5 exd6 Qxd6 -- Qe5+", "", 10, 101, 10, 10, {}},
        {"1n2k3/P1P5/8/8/8/8/8/4K3 w - - 0 1", "axb8=N Kf7 c8=R Ke7 Rc7+", "under", 300, 101, 300, 300, {1}},
        // A square edit in the middle of the game: the record starts at the edit.
        {"startpos", "e4 e5 SQ:a8= Nf3 Nc6", "edited", 300, 101, 300, 300, {4}},
        // An empty board is written as CL, since PO without a placement changes nothing; a
        // board that PO would refuse (half built, square by square) as CL and its squares.
        {"8/8/8/8/8/8/8/8 w - - 0 1", "SQ:e1=K SQ:d8=q", "half built", 300, 101, 300, 300, {}},
        {"8/8/8/8/8/8/8/8 w - - 0 1", "", "empty", 300, 101, 300, 300, {}},
    };
    std::string dir = make_run_directory(), name = dir + "/trip.POS";
    for (const auto &g : games) {
        set_up(g.fen);
        ASSERT_TRUE(play(g.moves)) << g.fen;
        snprintf(game_comment, sizeof game_comment, "%s", g.comment);
        level_seconds = g.level_seconds;
        level_moves = g.level_moves;
        clock_command((unsigned)g.white_clock, 1);
        clock_command((unsigned)g.black_clock, 2);
        for (int p : g.marked)
            get_move(game_ply - p)->flags |= MF_MARK;
        std::vector<std::string> moves = game_moves();
        int board_then[BOARD_SQUARES], setup_then[BOARD_SQUARES];
        memcpy(board_then, board, sizeof board);
        memcpy(setup_then, setup_board, sizeof setup_board);
        bool set_up_then = (game_flags & GF_SET_UP) != 0;
        remove(name.c_str());
        save_pos(name.c_str());
        std::string saved = read_file(name);
        // Another game and other settings, then the load.
        new_game();
        ASSERT_TRUE(play("d4 d5"));
        snprintf(game_comment, sizeof game_comment, "old");
        load_pos(name.c_str());
        prepare();
        EXPECT_STREQ(game_comment, g.comment) << saved;
        EXPECT_EQ(level_seconds, g.level_seconds);
        EXPECT_EQ(level_moves, g.level_moves);
        EXPECT_EQ((int)clock_command(CLOCK_QUERY, 1), g.white_clock);
        EXPECT_EQ((int)clock_command(CLOCK_QUERY, 2), g.black_clock);
        EXPECT_EQ((game_flags & GF_SET_UP) != 0, set_up_then) << saved;
        if (set_up_then) {
            EXPECT_EQ(memcmp(setup_board, setup_then, sizeof setup_board), 0) << saved;
        }
        EXPECT_EQ(memcmp(board, board_then, sizeof board), 0) << saved;
        EXPECT_EQ(game_moves(), moves) << saved;
        // Saved again, the script is the same byte for byte.
        remove(name.c_str());
        save_pos(name.c_str());
        EXPECT_EQ(read_file(name), saved);
    }
}

TEST(GameFilesPos, OverLongLinesAndBinaryBytesLoadWithoutHarm) {
    std::string junk;
    for (int c = 1; c < 256; c++)
        if (c != '\n') junk += (char)c;
    const std::string file = "TL 60\n" + std::string(500, 'x') + "\n" + junk + "\n" +
                             std::string("\0e4\n", 4) + "e4\n; " + std::string(500, 'c') +
                             "\ne5\nSA elsewhere\nLO other\n";
    std::string dir = make_run_directory(), name = dir + "/bad.POS";
    write_file(name, file);
    new_game();
    snprintf(file_base, sizeof file_base, "bad");
    load_pos(name.c_str());
    // The 500-character lines are cut, never read as lines of their own; the file cannot rename the game.
    EXPECT_EQ(level_seconds, 60);
    EXPECT_EQ(engine_fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -");
    EXPECT_EQ(std::string(game_comment), std::string(COMMENT_SIZE - 1, 'c'));
    EXPECT_STREQ(file_base, "bad");
    snprintf(file_base, sizeof file_base, "ZORNET");
    snprintf(file_ext, sizeof file_ext, ".POS");
}

// ---- PGN records: writing -------------------------------------------------

TEST(GameFilesPgn, TheExampleRecordByteForByte) {
    new_game();
    ASSERT_TRUE(play("e4 e5 Nf3 Nc6 Bb5 a6"));
    engine_side = BLACK;
    snprintf(opponent_name, sizeof opponent_name, "Opponent");
    snprintf(game_result, sizeof game_result, "1-0");
    std::string dir = make_run_directory(), name = dir + "/example.pgn";
    save_pgn(name.c_str());
    EXPECT_EQ(read_file(name),
              seven_tags("Opponent", "ZORNET", "1-0") + "\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n");
}

TEST(GameFilesPgn, PlayerNamesFollowTheSidesTheEnginePlays) {
    const struct {
        int engine_side;
        const char *opponent, *white, *black;
    } rows[] = {
        {WHITE, "", "ZORNET", "Black"},
        {WHITE, "Fritz", "ZORNET", "Fritz"},
        {BLACK, "", "White", "ZORNET"},
        {0, "Fritz", "White", "Black"},
        {BLACK, "A \"quoted\" \\ name", "A \\\"quoted\\\" \\\\ name", "ZORNET"},
    };
    std::string dir = make_run_directory();
    for (const auto &r : rows) {
        new_game();
        engine_side = r.engine_side;
        snprintf(opponent_name, sizeof opponent_name, "%s", r.opponent);
        std::string name = dir + "/names.pgn";
        remove(name.c_str());
        save_pgn(name.c_str());
        EXPECT_EQ(read_file(name), seven_tags(r.white, r.black, "*") + "\n*\n\n") << r.opponent;
    }
}

TEST(GameFilesPgn, SavingTwiceAppendsTwoRecordsAndTheNumberLoadsTheSecond) {
    std::string dir = make_run_directory();
    InDirectory here(dir);
    new_game();
    ASSERT_TRUE(play("e4 e5"));
    snprintf(file_base, sizeof file_base, "game");
    snprintf(file_ext, sizeof file_ext, ".pgn");
    save_game();
    ASSERT_TRUE(play("Nf3"));
    save_game();
    std::string both = read_file("game.pgn");
    EXPECT_EQ(both, seven_tags("White", "Black", "*") + "\n1. e4 e5 *\n\n" +
                        seven_tags("White", "Black", "*") + "\n1. e4 e5 2. Nf3 *\n\n");
    // 'LO game[2].pgn' reads the second record; the current name is the file's own again.
    new_game();
    snprintf(file_base, sizeof file_base, "game[2]");
    load_game();
    EXPECT_EQ(engine_fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -");
    EXPECT_STREQ(file_base, "game");
    snprintf(file_base, sizeof file_base, "game[1]");
    load_game();
    EXPECT_EQ(engine_fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -");
    // A number in the name of a save appends to the file itself.
    snprintf(file_base, sizeof file_base, "game[9]");
    save_game();
    EXPECT_NE(access("game[9].pgn", F_OK), 0);
    std::string three = read_file("game.pgn");
    EXPECT_EQ(three.substr(0, both.size()), both);
    EXPECT_EQ(three.substr(both.size()), seven_tags("White", "Black", "*") + "\n1. e4 e5 *\n\n");
    snprintf(file_base, sizeof file_base, "ZORNET");
    snprintf(file_ext, sizeof file_ext, ".POS");
}

TEST(GameFilesPgn, ASetUpGameWithBlackToMoveWritesTheRealFenAndMovetext) {
    set_up("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    ASSERT_TRUE(play("O-O O-O-O Rf2"));
    std::string dir = make_run_directory(), name = dir + "/setup.pgn";
    save_pgn(name.c_str());
    EXPECT_EQ(read_file(name), seven_tags("White", "Black", "*") +
                                   "[SetUp \"1\"]\n[FEN \"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1\"]\n\n"
                                   "1... O-O 2. O-O-O Rf2 *\n\n");
    // The castling field follows the kings and rooks on their home squares; white to move stays w.
    set_up("4k2r/8/8/8/8/8/8/R3K1R1 w - - 0 1");
    remove(name.c_str());
    save_pgn(name.c_str());
    EXPECT_NE(read_file(name).find("[FEN \"4k2r/8/8/8/8/8/8/R3K1R1 w Qk - 0 1\"]\n\n*\n\n"),
              std::string::npos)
        << read_file(name);
}

TEST(GameFilesPgn, TheResultOfAGameEndedByTheRules) {
    const struct {
        const char *fen, *moves, *given, *result;
    } rows[] = {
        {"startpos", "f3 e5 g4 Qh4", "", "0-1"},                            // checkmate
        {"7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", "Qf8", "", "1-0"},               // checkmate by white
        {"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "Qf7", "", "1/2-1/2"},           // stalemate
        {"startpos", "Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nf3", "", "1/2-1/2"}, // third occurrence
        {"4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", "Kxe2", "", "1/2-1/2"},         // dead material
        {"startpos", "e4 e5", "", "*"},                                     // not over
        {"startpos", "f3 e5 g4 Qh4", "1/2-1/2", "1/2-1/2"},                 // the given result stands
        {"startpos", "e4", "garbage", "*"},                                 // no termination marker
    };
    std::string dir = make_run_directory(), name = dir + "/result.pgn";
    for (const auto &r : rows) {
        set_up(r.fen);
        ASSERT_TRUE(play(r.moves)) << r.moves;
        snprintf(game_result, sizeof game_result, "%s", r.given);
        remove(name.c_str());
        save_pgn(name.c_str());
        std::string text = read_file(name);
        EXPECT_NE(text.find("[Result \"" + std::string(r.result) + "\"]"), std::string::npos) << text;
        std::string end = std::string(" ") + r.result + "\n\n";
        EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
    }
    // The mating move carries its mark.
    set_up("startpos");
    ASSERT_TRUE(play("f3 e5 g4 Qh4"));
    remove(name.c_str());
    save_pgn(name.c_str());
    EXPECT_NE(read_file(name).find("\n1. f3 e5 2. g4 Qh4# 0-1\n"), std::string::npos) << read_file(name);
}

TEST(GameFilesPgn, MovetextLinesEndOnceTheyHoldMoreThan65Characters) {
    new_game();
    ASSERT_TRUE(play(LONG_GAME));
    std::string dir = make_run_directory(), name = dir + "/long.pgn";
    save_pgn(name.c_str());
    std::string text = read_file(name);
    std::string movetext = text.substr(text.find("\n\n") + 2);
    std::istringstream lines(movetext);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) all.push_back(line);
    ASSERT_GT(all.size(), 2u) << movetext;
    for (size_t i = 0; i + 1 < all.size(); i++) {
        // More than 65 characters, and not yet before the last item on the line.
        const std::string &line = all[i];
        EXPECT_GT(line.size(), (size_t)PGN_LINE_BREAK) << line;
        size_t last_item = line.find_last_of(' ', line.size() - 2);
        std::string head = line.substr(0, last_item + 1);
        if (head.size() >= 3 &&
            head.compare(head.size() - 2, 2, ". ") == 0) // a move number goes with its move
            head = head.substr(0, head.find_last_of(' ', head.size() - 3) + 1);
        EXPECT_LE(head.size(), (size_t)PGN_LINE_BREAK) << line;
    }
    EXPECT_EQ(all[0].substr(0, 18), "1. c4 Nf6 2. Nc3 d");
}

TEST(GameFilesPgn, EverySavedGameIsReadByAnIndependentReader) {
    REQUIRE_PGN_EXTRACT(extract_binary);
    const struct {
        const char *what, *fen, *moves;
        int engine_side;
        const char *opponent;
    } games[] = {
        {"set up, black to move, castling rights", "r3k2r/pp3ppp/8/8/8/8/PP3PPP/R3K2R b KQkq - 0 1",
         "O-O-O O-O Rd2 Rfd1", 0, ""},
        {"set up, white to move, one right each", "r3k3/pp4pp/8/8/8/8/PP4PP/4K2R w Kq - 0 1", "O-O O-O-O", 0,
         ""},
        {"promotions, one under", "1n2k3/P1P5/8/8/8/8/8/4K3 w - - 0 1", "axb8=N Kf7 c8=Q Ke7", 0, ""},
        {"castling both ways, en passant", "startpos", "e4 Nf6 e5 d5 exd6 Qxd6 Nf3 Bg4 Be2 Nc6 O-O O-O-O",
         WHITE, "Opponent"},
        {"a passed move inside the game", "startpos", "e4 -- d4 e5", 0, ""},
        {"a square edited with white to move", "startpos", "e4 e5 SQ:h8= Nf3 Nc6", 0, ""},
        {"a square edited with black to move", "startpos", "e4 SQ:a1= Nf6 e5 Nd5", 0, ""},
        {"a finished game", "startpos", "e4 e5 Bc4 Nc6 Qh5 Nf6 Qxf7", BLACK, "A \"quoted\" \\ name"},
        {"a knight that needs its whole square", "4k3/8/8/1N3N2/8/1N6/8/4K3 w - - 0 1", "Nb5d4 Kd7 Nd2 Ke8",
         0, ""},
        {"rooks that need their rank", "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R1a3 Kd7 R5a4 Kd6", 0, ""},
    };
    std::string dir = make_run_directory();
    int number = 0;
    for (const auto &g : games) {
        set_up(g.fen);
        ASSERT_TRUE(play(g.moves)) << g.what;
        engine_side = g.engine_side;
        snprintf(opponent_name, sizeof opponent_name, "%s", g.opponent);
        std::string fen = engine_fen();
        std::string name = dir + "/saved" + std::to_string(++number) + ".pgn";
        save_pgn(name.c_str());
        bool nulls = strstr(g.moves, "--") != nullptr;
        ExtractReport r = extract(extract_binary, dir, name, nulls);
        EXPECT_EQ(r.diagnostics, "") << g.what << "\n" << read_file(name);
        EXPECT_EQ(four_fields(r.final_fen), fen) << g.what << "\n" << read_file(name) << r.output;
        // ZORNET reads its own record back to the same position.
        new_game();
        load_pgn(name.c_str(), 1);
        EXPECT_EQ(engine_fen(), fen) << g.what << "\n" << read_file(name);
    }
}

// ---- PGN records: reading -------------------------------------------------

TEST(GameFilesPgn, TheOlderFormWithItsNullMoveStillLoads) {
    const std::string old_form = "[Event \"*\"]\n[Site \"*\"]\n[Date \"2016.05.01\"]\n[Round \"-\"]\n"
                                 "[White \"White\"]\n[Black \"Black\"]\n[Result \"*\"]\n[SetUp \"1\"]\n"
                                 "[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w - - 0 0\"]\n\n"
                                 "1.    ... e5 2. Nf3 \n\n";
    std::string dir = make_run_directory(), name = dir + "/old.pgn";
    write_file(name, old_form);
    new_game();
    load_pgn(name.c_str(), 1);
    EXPECT_EQ(engine_fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -");
    EXPECT_TRUE(game_flags & GF_SET_UP);
    EXPECT_EQ(game_ply, 4); // the null move, e5 and Nf3
}

TEST(GameFilesPgn, TheCastlingAndEnPassantFieldsOfAFenTagCount) {
    const struct {
        const char *what, *fen, *movetext, *final_fen;
    } games[] = {
        {"white's first move captures en passant",
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "3. exf6 Nxf6",
         "rnbqkb1r/ppp1p1pp/5n2/3p4/8/8/PPPP1PPP/RNBQKBNR w KQkq -"},
        {"black's first move captures en passant",
         "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2", "2... exd3 3. Qxd3",
         "rnbqkbnr/pppp1ppp/8/8/8/3Q4/PPP1PPPP/RNB1KBNR b KQkq -"},
        {"a lost right cannot castle: the game stops there", "r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1",
         "1. O-O O-O", "r3k2r/8/8/8/8/8/8/R3K2R w Qk -"},
        {"the rights left castle", "r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1", "1. O-O-O O-O",
         "r4rk1/8/8/8/8/8/8/2KR3R w - -"},
    };
    std::string dir = make_run_directory(), name = dir + "/fields.pgn", again = dir + "/again.pgn";
    for (const auto &g : games) {
        write_file(name, std::string("[Event \"fields\"]\n[SetUp \"1\"]\n[FEN \"") + g.fen + "\"]\n\n" +
                             g.movetext + " *\n");
        new_game();
        load_pgn(name.c_str(), 1);
        EXPECT_EQ(engine_fen(), g.final_fen) << g.what;
        // Written again, the record keeps the fields: it reads back to the same position.
        remove(again.c_str());
        save_pgn(again.c_str());
        EXPECT_NE(read_file(again).find("[FEN \"" + four_fields(g.fen) + " 0 "), std::string::npos)
            << g.what << "\n"
            << read_file(again);
        new_game();
        load_pgn(again.c_str(), 1);
        EXPECT_EQ(engine_fen(), g.final_fen) << g.what << "\n" << read_file(again);
        // And so does the independent reader, where it is installed (the test above requires it).
        std::string extract_binary = installed_program("pgn-extract");
        if (extract_binary.empty()) continue;
        ExtractReport r = extract(extract_binary, dir, again, false);
        EXPECT_EQ(r.diagnostics, "") << g.what << "\n" << read_file(again);
        if (four_fields(g.fen) != g.final_fen) { // a record without moves gives no final position
            EXPECT_EQ(four_fields(r.final_fen), g.final_fen) << g.what << "\n" << r.output;
        }
    }
}

TEST(GameFilesPgn, MovetextInTheFormsOfOtherPrograms) {
    const struct {
        const char *movetext, *fen;
    } rows[] = {
        // Numbers glued to the moves; the move after the dots is played.
        {"1.e4 e5 2.Nf3 Nc6 3.Bb5", "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq -"},
        {"1. e4 1...e5 2. Nf3 2...Nc6", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -"},
        {"1. e4 {a comment} 1... e5 {another} 2. Nf3",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -"},
        // Checks, mates, glyphs and NAGs.
        {"1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6?? 4. Qxf7#",
         "r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq -"},
        {"1. e4!? e5?! 2. Nf3! $1 Nc6 $14 3. d4!! $3",
         "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq -"},
        // Comments to the end of the line, and variations, nested, with comments inside.
        {"1. e4 ; 1. d4 would be another game\ne5 2. Nf3",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -"},
        {"1. e4 e5 (1... c5 2. Nf3 (2. c3 d5) 2... d6) 2. Nf3 (2. Bc4 {not (Nf3)} Nf6) Nc6",
         "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -"},
        // A passed move, and the dots that only say black moves next.
        {"1. e4 -- 2. d4 e5", "rnbqkbnr/pppp1ppp/8/4p3/3PP3/8/PPP2PPP/RNBQKBNR w KQkq -"},
        {"1. e4 {comment} 1. ... e5 2. Nf3", "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -"},
        // A move that does not read ends the game there: the later moves would land on the wrong position.
        {"1. e4 e5 2. Ke3 Nc6 3. d4", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -"},
        // The termination marker ends the game: what follows it before the next tag plays nothing.
        {"1. d4 d5 1/2-1/2 2. c4", "rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq -"},
    };
    std::string dir = make_run_directory(), name = dir + "/forms.pgn";
    for (const auto &r : rows) {
        write_file(name, "[Event \"forms\"]\n[Result \"*\"]\n\n" + std::string(r.movetext) + " *\n");
        new_game();
        load_pgn(name.c_str(), 1);
        EXPECT_EQ(engine_fen(), r.fen) << r.movetext;
    }
}

TEST(GameFilesPgn, TheGamesOfOtherProgramsPlayToTheirFinalPositions) {
    // Final positions as pgn-extract gives them (the FEN game starts at black's 11th move).
    const struct {
        int number, moves;
        const char *fen;
    } games[] = {
        {1, 82, "8/pR4R1/2kP4/8/5q2/P6K/7r/8 w - -"},
        {2, 137, "7k/5B2/7Q/5p2/1P2p3/P5P1/6K1/8 b - -"},
        {3, 1 + 143, "q7/8/8/8/8/K7/8/1rk5 w - -"},
        {4, 146, "8/8/3q4/8/8/4K3/6k1/4r3 w - -"},
    };
    const std::string name = std::string(ZORNET_TESTDATA) + "/pgn_other_programs.pgn";
    for (const auto &g : games) {
        new_game();
        load_pgn(name.c_str(), g.number);
        EXPECT_EQ(game_ply - 1, g.moves) << "game " << g.number;
        EXPECT_EQ(engine_fen(), g.fen) << "game " << g.number;
        EXPECT_EQ((game_flags & GF_SET_UP) != 0, g.number == 3);
    }
    // A number past the last game is skipped like a missing file: the game in hand stays.
    new_game();
    ASSERT_TRUE(play("e4"));
    load_pgn(name.c_str(), 5);
    EXPECT_EQ(game_ply, 2);
    EXPECT_EQ(engine_fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
}

TEST(GameFilesPgn, BadFilesNeverCrashOrOverflow) {
    std::string binary;
    for (int i = 0; i < 4096; i++)
        binary += (char)((i * 37 + i / 256) & 0xFF);
    const std::string tags = "[Event \"x\"]\n[Result \"*\"]\n\n";
    const struct {
        const char *what;
        std::string text;
        const char *fen; // nullptr: anything, as long as nothing breaks
    } files[] = {
        {"binary bytes", binary, nullptr},
        {"binary bytes after a tag", tags + binary, nullptr},
        {"a tag of 1,000 characters", "[Event \"" + std::string(1000, 'E') + "\"]\n\n1. e4 *\n",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"},
        {"a FEN tag of 1,000 characters", "[FEN \"" + std::string(1000, 'K') + "\"]\n\n1. e4 *\n", nullptr},
        {"an unterminated tag", "[Event \"never closed\n1. e4 *\n",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"},
        {"a token of 1,000 characters", tags + "1. e4 " + std::string(1000, 'N') + " e5 *\n",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"},
        {"an unterminated comment", tags + "1. e4 {never closed 1... e5\n2. Nf3\n",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"},
        {"an unterminated variation", tags + "1. e4 (1. d4 d5 (1... Nf6 {x)} 2. c4\n",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"},
        {"stray closing brackets", tags + "1. e4 ) } ] e5 *\n",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -"},
        {"NUL bytes", tags + std::string("1. e4\0\0 e5\0 *\n", 14),
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -"},
        {"a pass while in check", "[FEN \"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1\"]\n\n1. -- Kd7 *\n",
         "4k3/8/8/8/8/8/4r3/4K3 w - -"},
        {"a FEN tag that PO refuses: no moves", "[FEN \"4k3/8/8/8/8/8/8/4Q1K1 w - - 0 1\"]\n\n1. e4 *\n",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
        {"two FEN tags with black to move: the second counts",
         "[FEN \"r6k/8/R3K2R/8/8/8/8/8 b - - 0 1\"]\n[FEN \"r6k/8/R3K2R/8/8/8/8/8 b - - 0 1\"]\n\n1... Kg8 "
         "*\n",
         "r5k1/8/R3K2R/8/8/8/8/8 w - -"},
        {"an empty file", "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
    };
    std::string dir = make_run_directory(), name = dir + "/bad.pgn";
    for (const auto &f : files) {
        write_file(name, f.text);
        new_game();
        load_pgn(name.c_str(), 1);
        std::string fen = engine_fen();
        if (f.fen) {
            EXPECT_EQ(fen, f.fen) << f.what;
        }
        load_pgn(name.c_str(), 2);
        load_pos(name.c_str());
    }
    // A missing file is skipped silently: the game stays as it was.
    new_game();
    ASSERT_TRUE(play("e4 e5"));
    load_pgn((dir + "/missing.pgn").c_str(), 1);
    load_pos((dir + "/missing.POS").c_str());
    EXPECT_EQ(engine_fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -");
}

TEST(GameFilesPgn, GameOneThousandOfAFiveMegabyteFile) {
    // Game k opens with the k-th of a few first moves, then shuffles the knights.
    const char *openings[] = {"e4", "d4", "c4", "Nf3", "g3", "b3", "f4"};
    std::string shuffle;
    for (int i = 1; i <= 60; i++)
        shuffle += std::to_string(2 * i) + ". Nc3 Nc6 " + std::to_string(2 * i + 1) + ". Nb1 Nb8 ";
    std::string text;
    int games = 0;
    while (text.size() < 5 * 1000 * 1000) {
        games++;
        text += "[Event \"Game " + std::to_string(games) + "\"]\n[Site \"?\"]\n[Result \"*\"]\n\n1. " +
                openings[games % 7] + " { opening } e5 " + shuffle + "*\n\n";
    }
    std::string dir = make_run_directory(), name = dir + "/big.pgn";
    write_file(name, text);
    ASSERT_GT(games, 1001);
    for (int k : {1000, 1001, games}) {
        new_game();
        load_pgn(name.c_str(), k);
        std::string expected_moves = std::string(openings[k % 7]) + " e5";
        set_up("startpos");
        ASSERT_TRUE(play(expected_moves));
        std::string expected = engine_fen();
        new_game();
        load_pgn(name.c_str(), k);
        EXPECT_EQ(game_ply - 1, 2 + 240) << "game " << k;
        EXPECT_EQ(engine_fen(), expected) << "game " << k;
    }
}

// ---- The listing ----------------------------------------------------------

TEST(GameFilesListing, TheListingOfTheShortGameIsExact) {
    new_game();
    ASSERT_TRUE(play("e4 e5 Nf3"));
    std::string dir = make_run_directory(), name = dir + "/short.LST";
    write_listing(name.c_str());
    EXPECT_EQ(read_file(name), "\n\n1 e4 e5 2 Nf3 \n\n"
                               ":r:n:b:q:k:b:n:r:\n"
                               ":p:p:p:p:::p:p:p:\n"
                               ": ::: ::: ::: :::\n"
                               "::: ::: :p: ::: :\n"
                               ": ::: :::P::: :::\n"
                               "::: ::: :::N::: :\n"
                               ":P:P:P:P: :P:P:P:\n"
                               ":R:N:B:Q:K:B:::R:\n"
                               "\n");
    // Listing replays the game: the position is the end again.
    EXPECT_EQ(game_ply, 4);
    EXPECT_EQ(engine_fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -");
}

TEST(GameFilesListing, MarksSetUpAndCommentsGiveDiagramsAndNewBlocks) {
    // A set-up game with black to move: the set-up board first, then a block that starts '1 .. '.
    set_up("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
    ASSERT_TRUE(play("Kd7 e4 Kc6 e5 Kd5 e6"));
    get_move(game_ply - 3)->flags |= MF_MARK; // white's e4, made at ply 3
    snprintf(game_comment, sizeof game_comment, "pawn ending");
    std::string dir = make_run_directory(), name = dir + "/marked.LST";
    write_listing(name.c_str());
    const char *set_up_rows[8] = {"....k...", "........", "........", "........",
                                  "........", "........", "....P...", "....K..."};
    const char *marked_rows[8] = {"........", "...k....", "........", "........",
                                  "....P...", "........", "........", "....K..."};
    const char *final_rows[8] = {"........", "........", "....P...", "...k....",
                                 "........", "........", "........", "....K..."};
    EXPECT_EQ(read_file(name), "\npawn ending\n\n" + diagram(set_up_rows) + "\n1 .. Kd7 2 e4 \n\n" +
                                   diagram(marked_rows) + "\n2 .. Kc6 3 e5 Kd5 4 e6 \n\n" +
                                   diagram(final_rows) + "\n");
}

namespace {

// What a file writer must leave as it found it: the position, the history window with its
// marks and the moves waiting for a replay, the redo limit, the set-up ply, the side to move.
struct GameInHand {
    int squares[BOARD_SQUARES];
    std::vector<PieceRecord> pieces;
    std::vector<HistoryEntry> history;
    int game_ply, redo_limit, set_up_ply, colour;
    uint32_t key;
};

GameInHand game_in_hand() {
    GameInHand g;
    memcpy(g.squares, board, sizeof board);
    g.pieces.assign(piece_block, piece_block + PIECE_RECORDS);
    g.history.assign(game_history, game_history + HISTORY_SIZE);
    g.game_ply = game_ply;
    g.redo_limit = redo_limit;
    g.set_up_ply = set_up_ply;
    g.colour = side_to_move->colour;
    g.key = hash_key;
    return g;
}

::testing::AssertionResult same_game(const GameInHand &a, const GameInHand &b) {
    if (memcmp(a.squares, b.squares, sizeof a.squares) != 0) return ::testing::AssertionFailure() << "board";
    if (memcmp(a.pieces.data(), b.pieces.data(), a.pieces.size() * sizeof(PieceRecord)) != 0)
        return ::testing::AssertionFailure() << "piece records";
    if (memcmp(a.history.data(), b.history.data(), a.history.size() * sizeof(HistoryEntry)) != 0)
        return ::testing::AssertionFailure() << "history";
    if (a.game_ply != b.game_ply || a.redo_limit != b.redo_limit || a.set_up_ply != b.set_up_ply ||
        a.colour != b.colour || a.key != b.key)
        return ::testing::AssertionFailure() << "ply " << a.game_ply << "/" << b.game_ply << ", redo limit "
                                             << a.redo_limit << "/" << b.redo_limit;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(GameFilesListing, TheGameInHandIsAsItWasAfterTheListing) {
    const struct {
        const char *what, *fen, *moves;
        int taken_back, marked_ply; // 0: no mark
        const char *listed;         // the end of the move list: it ends at the game in hand
    } games[] = {
        {"UN after four moves", "startpos", "e4 e5 Nf3 Nc6", 2, 0, "\n\n1 e4 e5 \n\n"},
        {"TB after four moves", "startpos", "e4 e5 Nf3 Nc6", 1, 0, "\n\n1 e4 e5 2 Nf3 \n\n"},
        {"nothing taken back", "startpos", "e4 e5 Nf3 Nc6", 0, 0, "\n\n1 e4 e5 2 Nf3 Nc6 \n\n"},
        {"a promotion taken back", "startpos", "e4 d5 exd5 c6 dxc6 Nf6 cxb7 Nbd7 bxa8=Q", 1, 0,
         "\n\n1 e4 d5 2 exd5 c6 3 dxc6 Nf6 4 cxb7 Nbd7 \n\n"},
        {"a set-up with black to move, a mark", "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", "Kd7 e4 Kc6 e5 Kd5", 2, 3,
         "\n2 .. Kc6 \n\n"},
        {"a square edited in the game", "startpos", "e4 e5 SQ:a8= Nf3 Nc6 Bc4", 2, 0, "\n2 Nf3 \n\n"},
    };
    std::string dir = make_run_directory(), name = dir + "/in_hand.LST";
    for (const auto &g : games) {
        set_up(g.fen);
        ASSERT_TRUE(play(g.moves)) << g.what;
        std::string end_fen = engine_fen();
        if (g.marked_ply) get_move(game_ply - g.marked_ply)->flags |= MF_MARK;
        for (int i = 0; i < g.taken_back; i++)
            ASSERT_EQ(take_back(), 1) << g.what;
        prepare();
        GameInHand before = game_in_hand();
        write_listing(name.c_str());
        EXPECT_TRUE(same_game(game_in_hand(), before)) << g.what;
        std::string text = read_file(name);
        EXPECT_NE(text.find(g.listed), std::string::npos) << g.what << "\n" << text;
        // The moves taken back still wait for their replay.
        for (int i = 0; i < g.taken_back; i++) {
            ASSERT_EQ(redo_move(0), 1) << g.what;
            prepare();
        }
        EXPECT_EQ(redo_move(0), 0) << g.what;
        EXPECT_EQ(engine_fen(), end_fen) << g.what;
    }
}

TEST(GameFilesListing, ALongGameWrapsAt72Columns) {
    new_game();
    ASSERT_TRUE(play(LONG_GAME));
    // The moves as the listing numbers them, on one line.
    std::istringstream words(LONG_GAME);
    std::string expected;
    int i = 0;
    for (std::string w; words >> w; i++)
        expected += (i % 2 == 0 ? std::to_string(i / 2 + 1) + " " : "") + w + " ";
    std::string dir = make_run_directory(), name = dir + "/long.LST";
    write_listing(name.c_str());
    std::string text = read_file(name);
    std::string moves = text.substr(2, text.find("\n\n:") - 2);
    std::istringstream lines(moves);
    std::string joined;
    int count = 0;
    for (std::string line; std::getline(lines, line); count++) {
        EXPECT_LE(line.size(), (size_t)LISTING_WIDTH) << line;
        // A line ends only where the next text would pass the width.
        if (joined.size() + line.size() < expected.size()) {
            std::string next = expected.substr(joined.size() + line.size());
            EXPECT_GT(line.size() + next.find(' ') + 1, (size_t)LISTING_WIDTH) << line;
        }
        joined += line;
    }
    EXPECT_GT(count, 5);
    EXPECT_EQ(joined, expected);
}

// ---- The console ----------------------------------------------------------

TEST(GameFilesConsole, SaveLoadAndListFromTheConsole) {
    std::string dir = make_run_directory();
    // YM lets the engine play white; after LO the board is shown and the engine plays neither side.
    ProgramRun run =
        run_piped({"-h1"}, "; from the console\ne4\ne5\nsa g\nsa g.pgn\nli\nng\nym\nlo g.POS\n", dir);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(read_file(dir + "/g.POS"),
              "; from the console\nTL 300\nML 101\nWT 300\nBT 300\nSP N\n e2-e4 \n e7-e5 \n");
    EXPECT_NE(read_file(dir + "/g.pgn").find("\n1. e4 e5 *\n\n"), std::string::npos)
        << read_file(dir + "/g.pgn");
    EXPECT_NE(read_file(dir + "/g.LST").find("\nfrom the console\n\n1 e4 e5 \n"), std::string::npos);
    const std::string after_e5 =
        "\n:r:n:b:q:k:b:n:r:\n:p:p:p:p:::p:p:p:\n: ::: ::: ::: :::\n::: ::: :p: ::: :\n"
        ": ::: :::P::: :::\n::: ::: ::: ::: :\n:P:P:P:P: :P:P:P:\n:R:N:B:Q:K:B:N:R:\n\n";
    ASSERT_GE(run.output.size(), after_e5.size());
    EXPECT_EQ(run.output.substr(run.output.size() - after_e5.size()), after_e5) << run.output;
    // 'LO g[1].pgn' loads the record; a name with a directory in it is refused and loads nothing.
    ProgramRun pgn = run_piped({"-h1"}, "lo g[1].pgn\nlo ../g.POS\nbd\n", dir);
    EXPECT_EQ(pgn.output.substr(pgn.output.size() - 2 * after_e5.size()), after_e5 + after_e5) << pgn.output;
}

TEST(GameFilesPos, AnEditWithBlackToMoveReadsBackThroughAPass) {
    // After 1. e4 the edit leaves black to move; the script's PO names the side, so that
    // white passes as it reads back.
    set_up("startpos");
    ASSERT_TRUE(play("e4 SQ:a1= Nf6 e5 Nd5"));
    int board_then[BOARD_SQUARES];
    memcpy(board_then, board, sizeof board);
    std::string dir = make_run_directory(), name = dir + "/edited.POS";
    save_pos(name.c_str());
    std::string saved = read_file(name);
    EXPECT_NE(saved.find(" b\nNg8-f6 \n"), std::string::npos) << saved;
    new_game();
    load_pos(name.c_str());
    prepare();
    EXPECT_EQ(memcmp(board, board_then, sizeof board), 0) << saved;
    EXPECT_EQ(side_to_move->colour, WHITE);
}

TEST(GameFilesPos, NoMoveIsPlayedOnABoardStillBeingBuilt) {
    // A script that edits squares one by one plays no move before the board can be played;
    // saved, it comes back square by square.
    std::string dir = make_run_directory(), name = dir + "/built.POS", again = dir + "/again.POS";
    write_file(name, "CL\nSQ e1=K\nKe1-e2\nSQ e8=k\nKe1-d1\n");
    new_game();
    load_pos(name.c_str());
    prepare();
    EXPECT_EQ(engine_fen(), "4k3/8/8/8/8/8/8/3K4 b - -");
    write_file(name, "CL\nSQ e1=K\nKe1-e2\n");
    new_game();
    load_pos(name.c_str());
    prepare();
    EXPECT_EQ(engine_fen(), "8/8/8/8/8/8/8/4K3 w - -");
    save_pos(again.c_str());
    EXPECT_NE(read_file(again).find("CL\nSQ e1=K\n"), std::string::npos) << read_file(again);
    new_game();
    load_pos(again.c_str());
    EXPECT_EQ(engine_fen(), "8/8/8/8/8/8/8/4K3 w - -");
}

TEST(GameFilesPos, ASetUpsCastlingRightsAndEnPassantSquareComeBack) {
    // PO reads the fields after the side as the protocol's setboard does; the script writes
    // them where the placement alone would give another state.
    const struct {
        const char *what, *fen;
        bool protocol; // given by a GUI's setboard
        const char *moves, *po_line;
    } games[] = {
        {"setboard without white's long castling", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", true, "",
         "PO r3k2r48R3K2R w Kq -\n"},
        {"the same at the console", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", false, "",
         "PO r3k2r48R3K2R w Kq -\n"},
        {"black to move, moves after it", "r3k2r/p7/8/8/8/8/P7/R3K2R b Kq - 0 1", false, "a6 a3",
         "PO r3k2rp39P7R3K2R b Kq -\n"},
        {"white captures en passant first", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
         true, "exf6 Nxf6", "PO rnbqkbnrppp1p1pp11pPp18PPPP1PPPRNBQKBNR w KQkq f6\n"},
        {"black captures en passant first", "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2",
         false, "exd3", "PO rnbqkbnrpppp1ppp19Pp11PPP1PPPPRNBQKBNR b KQkq d3\n"},
        {"all the rights the placement gives: no fields", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, "",
         "PO r3k2r48R3K2R b\n"},
    };
    std::string dir = make_run_directory(), name = dir + "/fields.POS";
    for (const auto &g : games) {
        new_game();
        protocol_mode = g.protocol;
        char line[128];
        snprintf(line, sizeof line, "PO %s", g.fen);
        int code = parse_command(line);
        protocol_mode = false;
        ASSERT_NE(code, 0) << g.what;
        if (code == CMD_SKIP) pass_move();
        set_up_en_passant();
        std::string set_up_fen = engine_fen();
        EXPECT_EQ(set_up_fen, four_fields(g.fen)) << g.what;
        ASSERT_TRUE(play(g.moves)) << g.what;
        std::string fen = engine_fen();
        std::vector<std::string> moves = game_moves();
        remove(name.c_str());
        save_pos(name.c_str());
        std::string saved = read_file(name);
        EXPECT_NE(saved.find("\nSP N\n" + std::string(g.po_line)), std::string::npos) << g.what << "\n"
                                                                                      << saved;
        new_game();
        load_pos(name.c_str());
        EXPECT_EQ(engine_fen(), fen) << g.what << "\n" << saved;
        EXPECT_EQ(game_moves(), moves) << g.what << "\n" << saved;
        // Back at the set-up, the rights and the square are the set-up's.
        step_through(-100000);
        EXPECT_EQ(engine_fen(), set_up_fen) << g.what << "\n" << saved;
    }
    // A script without the fields loads as before: the home-square rule gives the rights.
    write_file(name, "PO r3k2r48R3K2R\n");
    new_game();
    load_pos(name.c_str());
    EXPECT_EQ(engine_fen(), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
}
