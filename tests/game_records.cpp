// Saved games stay true, through the real program: a move reads as the piece that made it,
// writing a file leaves the game in hand alone, a .POS script brings back the clocks and
// the set-up's castling and en-passant state, a failed write says so, a game number that
// the file does not hold loads nothing; and random games go through both formats and back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/codes.h"
#include "common/ports.h"
#include "notation/forsyth.h"
#include "position/board.h"
#include "position/game.h"
#include "position/move_stack.h"
#include "position/start_up.h"
#include "tests/pgn_extract.h"
#include "tests/process.h"
#include "tests/test_support.h"

namespace {

// Runs zornet at the console in dir with the lines (a line end after each) and a small hash table.
ProgramRun console(const std::string &dir, const std::vector<std::string> &lines,
                   const std::vector<std::string> &args = {"-h1"}) {
    std::string input;
    for (const std::string &line : lines)
        input += line + "\n";
    return run_piped(args, input + "EX\n", dir);
}

// Returns the words of a text, one line each.
std::vector<std::string> words_of(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Returns the lines of a followed by those of b.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Returns the movetext of a PGN file of one record: what follows the tags' empty line.
std::string movetext(const std::string &pgn) {
    size_t start = pgn.find("\n\n");
    return start == std::string::npos ? "" : pgn.substr(start + 2);
}

// Returns a text with each run of white space made one blank: movetext lines end where they will.
std::string one_line(const std::string &text) { return std::regex_replace(text, std::regex("\\s+"), " "); }

// Returns a PGN file without its Date tag, which two runs may write on two days.
std::string without_date(const std::string &pgn) {
    return std::regex_replace(pgn, std::regex("\\[Date \"[^\"]*\"\\]\n"), "");
}

// Returns the EV answers of a run ("KEY: score"), in order.
std::vector<std::string> evaluations(const std::string &output) {
    std::vector<std::string> out;
    static const std::regex line("^[0-9A-F]{8}: [+-][0-9A-F]{4}$");
    std::istringstream in(output);
    for (std::string l; std::getline(in, l);)
        if (std::regex_match(l, line)) out.push_back(l);
    return out;
}

// Returns the settings a run printed last ("TL .. ML .. WT .. BT .."), without the table size.
std::string last_settings(const std::string &output) {
    size_t at = output.rfind("TL ");
    if (at == std::string::npos) return "";
    size_t end = output.find("HT ", at);
    return output.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Returns the last board diagram of a run.
std::string last_diagram(const std::string &output) {
    std::istringstream in(output);
    std::vector<std::string> rows;
    std::string diagram;
    for (std::string l; std::getline(in, l);) {
        if (l.size() == 17 && l[0] == ':' && l[16] == ':') {
            rows.push_back(l);
            if (rows.size() == 8) {
                diagram.clear();
                for (const std::string &r : rows)
                    diagram += r + "\n";
                rows.clear();
            }
        } else {
            rows.clear();
        }
    }
    return diagram;
}

// Returns the to-squares of the legal moves from a square as SM lists them ('e1-d1 d2 ...').
std::set<std::string> destinations(const std::string &output, const std::string &from) {
    std::set<std::string> out;
    std::istringstream in(output);
    for (std::string l; std::getline(in, l);) {
        if (l.compare(0, 2, from) != 0 || l.size() < 3 || (l[2] != '-' && l[2] != 'x')) continue;
        for (const std::string &w : words_of(l.substr(3)))
            out.insert(w);
    }
    return out;
}

// The issue's game: the b-pawn's walk from e2 to a8.
const char *const PROMOTION_GAME = "e2-e4 d7-d5 e4xd5 c7-c6 d5xc6 g8-f6 c6xb7 b8-d7 b7xa8Q";

} // namespace

// ---- A move's text ----------------------------------------------------------

TEST(GameRecords, EveryMoveReadsAsThePieceThatMadeIt) {
    const struct {
        const char *what, *set_up; // a PO line, or "" for the standard start
        std::string moves, movetext;
    } games[] = {
        {"the pawn that promotes on its fifth move", "", PROMOTION_GAME,
         "1. e4 d5 2. exd5 c6 3. dxc6 Nf6 4. cxb7 Nbd7 5. bxa8=Q * "},
        {"a promotion taken back and made again as a knight", "", std::string(PROMOTION_GAME) + " TB b7xa8N",
         "1. e4 d5 2. exd5 c6 3. dxc6 Nf6 4. cxb7 Nbd7 5. bxa8=N * "},
        {"a promotion taken back, another made later", "",
         std::string(PROMOTION_GAME) + " e7-e6 UN b7xc8R e7-e6 c8xd8",
         "1. e4 d5 2. exd5 c6 3. dxc6 Nf6 4. cxb7 Nbd7 5. bxc8=R e6 6. Rxd8+ * "},
        {"an extra queen from a set-up, moving first", "PO 4k3/8/8/8/8/8/7Q/Q3K3", "Qa1-a4 Ke8-f7 Qh2-h5",
         "1. Qa4+ Kf7 2. Qh5+ * "},
    };
    for (const auto &g : games) {
        std::string dir = make_run_directory();
        std::vector<std::string> lines =
            g.set_up[0] ? std::vector<std::string>{g.set_up} : std::vector<std::string>{};
        lines = concat(concat(lines, words_of(g.moves)), {"EV", "SA p.PGN", "SA p.POS", "LI p"});
        ProgramRun saved = console(dir, lines);
        ASSERT_EQ(saved.status, 0) << g.what << saved.errors;
        std::string pgn = read_file(dir + "/p.PGN");
        EXPECT_EQ(one_line(movetext(pgn)), g.movetext) << g.what << "\n" << pgn;
        // The listing numbers the same moves its own way ('1 e4 d5 2 exd5').
        std::string moves_only = g.movetext.substr(0, g.movetext.size() - 3); // less " * "
        std::string listed = std::regex_replace(moves_only, std::regex("(\\d+)\\. "), "$1 ");
        EXPECT_NE(read_file(dir + "/p.LST").find("\n" + listed + " \n"), std::string::npos)
            << g.what << "\n"
            << read_file(dir + "/p.LST");
        // Both files load back to the position saved.
        ProgramRun loaded = console(dir, {"LO p.POS", "EV", "LO p.PGN", "EV"});
        std::vector<std::string> keys = concat(evaluations(saved.output), evaluations(loaded.output));
        ASSERT_EQ(keys.size(), 3u) << g.what << "\n" << loaded.output;
        EXPECT_EQ(keys[1], keys[0]) << g.what << "\n" << read_file(dir + "/p.POS");
        EXPECT_EQ(keys[2], keys[0]) << g.what << "\n" << pgn;
    }
    // The script holds each move as its piece made it.
    std::string dir = make_run_directory();
    console(dir, concat(words_of(PROMOTION_GAME), {"SA p.POS"}));
    EXPECT_EQ(read_file(dir + "/p.POS"),
              "; \nTL 300\nML 101\nWT 300\nBT 300\nSP N\n e2-e4 \n d7-d5 \n e4xd5 \n"
              " c7-c6 \n d5xc6 \nNg8-f6 \n c6xb7 \nNb8-d7 \n b7xa8Q \n");
    // So does the record saved on "quit" (option s).
    std::string input = "xboard\nprotover 2\nforce\n";
    for (const std::string &w : words_of("e2e4 d7d5 e4d5 c7c6 d5c6 g8f6 c6b7 b8d7 b7a8q"))
        input += w + "\n";
    ProgramRun quit = run_piped({"xboard", "-h1", "-s", "-nrec"}, input + "quit\n", dir);
    EXPECT_EQ(quit.status, 0) << quit.errors;
    EXPECT_EQ(one_line(movetext(read_file(dir + "/rec.PGN"))), games[0].movetext)
        << read_file(dir + "/rec.PGN");
}

// ---- The game in hand -------------------------------------------------------

TEST(GameRecords, AListingLeavesTheGameInHandAsItWas) {
    const struct {
        const char *take_back, *in_hand, *movetext;
    } rows[] = {
        {"UN", "e4 e5", "1. e4 e5 * "},
        {"TB", "e4 e5 Nf3", "1. e4 e5 2. Nf3 * "},
    };
    for (const auto &r : rows) {
        std::string dir = make_run_directory();
        ProgramRun run =
            console(dir, concat(words_of("e4 e5 Nf3 Nc6"), {r.take_back, "LI c", "BD", "EV", "SA c.PGN"}));
        ProgramRun control = console(dir, concat(words_of(r.in_hand), {"BD", "EV"}));
        EXPECT_EQ(last_diagram(run.output), last_diagram(control.output)) << r.take_back << "\n"
                                                                          << run.output;
        EXPECT_EQ(evaluations(run.output), evaluations(control.output)) << r.take_back;
        // A later save holds the game in hand, and so does the listing.
        EXPECT_EQ(one_line(movetext(read_file(dir + "/c.PGN"))), r.movetext) << r.take_back;
        std::string listed = std::regex_replace(std::string(r.movetext), std::regex("(\\d+)\\. "), "$1 ");
        EXPECT_NE(read_file(dir + "/c.LST").find("\n" + listed.substr(0, listed.size() - 3) + " \n\n:"),
                  std::string::npos)
            << r.take_back << "\n"
            << read_file(dir + "/c.LST");
    }
}

// ---- The .POS script --------------------------------------------------------

TEST(GameRecords, APosRoundTripKeepsBothClocksWhateverTheControl) {
    const struct {
        const char *moves_per_control, *moves;
    } rows[] = {
        {"1", "e2-e4 e7-e5"},       // a fixed time per move, white to move
        {"1", "e2-e4 e7-e5 g1-f3"}, // black to move
        {"40", "e2-e4 e7-e5"},
        {"ALL", "e2-e4"},
    };
    for (const auto &r : rows) {
        std::string dir = make_run_directory();
        std::vector<std::string> lines =
            concat({"TL 10", std::string("ML ") + r.moves_per_control},
                   concat(words_of(r.moves), {"WT 2895", "BT 5327", "SA c.POS", "WT"}));
        ProgramRun saved = console(dir, lines);
        std::string ml = strcmp(r.moves_per_control, "ALL") == 0 ? "101" : r.moves_per_control;
        std::string settings = "TL 10\nML " + ml + "\nWT 2895\nBT 5327\n";
        EXPECT_EQ(last_settings(saved.output), settings) << r.moves; // saving changes no clock
        ProgramRun loaded = console(dir, {"LO c.POS", "WT"});
        EXPECT_EQ(last_settings(loaded.output), settings) << r.moves << "\n" << read_file(dir + "/c.POS");
    }
}

TEST(GameRecords, APosRoundTripKeepsASetUpsCastlingAndEnPassant) {
    const std::string fen_tag_file =
        "[Event \"x\"]\n[SetUp \"1\"]\n[FEN \"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1\"]\n\n*\n";
    const struct {
        const char *what, *set_up, *refused, *from;
        std::set<std::string> moves; // the legal moves from that square
    } rows[] = {
        {"PO without white's long castling",
         "PO r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1",
         "O-O-O",
         "e1",
         {"d1", "d2", "e2", "f2", "f1", "g1"}},
        {"a PGN FEN tag without it", "LO f.pgn", "O-O-O", "e1", {"d1", "d2", "e2", "f2", "f1", "g1"}},
        {"black to move without its short castling",
         "PO r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1",
         "O-O",
         "e8",
         {"d8", "d7", "e7", "f7", "f8", "c8"}},
        {"white to capture en passant",
         "PO rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
         "O-O",
         "e5",
         {"e6", "f6"}},
        {"black to capture en passant",
         "PO rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2",
         "O-O",
         "e4",
         {"e3", "d3"}},
    };
    for (const auto &r : rows) {
        std::string dir = make_run_directory();
        FILE *f = fopen((dir + "/f.pgn").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(fen_tag_file.c_str(), f);
        fclose(f);
        ProgramRun saved = console(dir, {r.set_up, "SM", "SA c.POS"});
        EXPECT_EQ(destinations(saved.output, r.from), r.moves) << r.what << "\n" << saved.output;
        ProgramRun loaded = console(dir, {"LO c.POS", r.refused, "SM"});
        EXPECT_EQ(destinations(loaded.output, r.from), r.moves) << r.what << "\n"
                                                                << read_file(dir + "/c.POS");
    }
}

// ---- Failed writes ----------------------------------------------------------

TEST(GameRecords, AWriteThatFailsSaysSo) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
    std::string dir = make_run_directory();
    for (const char *name : {"f.PGN", "f.POS", "f.LST", "q.PGN"})
        ASSERT_EQ(symlink("/dev/full", (dir + "/" + name).c_str()), 0);
    // A file that cannot be opened at all (a directory of that name) is skipped without a word.
    ASSERT_EQ(mkdir((dir + "/d.POS").c_str(), 0755), 0);
    ProgramRun run = console(dir, {"e4", "SA f.PGN", "SA f.POS", "LI f", "SA d.POS", "EV"}, {"-h1", "-l"});
    std::string log = read_file(dir + "/zornet.log");
    for (const char *name : {"f.PGN", "f.POS", "f.LST"}) {
        std::string message = std::string("Cannot write ") + name + ": No space left on device\n";
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
        EXPECT_NE(log.find(message), std::string::npos) << log;
    }
    EXPECT_EQ(run.output.find("d.POS"), std::string::npos) << run.output;
    // The session goes on with the game in hand.
    ProgramRun control = console(dir, {"e4", "EV"});
    EXPECT_EQ(evaluations(run.output), evaluations(control.output));
    // In protocol mode the GUI reads only protocol lines: the failed save on quit is a telluser line.
    ProgramRun quit =
        run_piped({"xboard", "-h1", "-l", "-s", "-nq"}, "xboard\nprotover 2\nforce\ne2e4\nquit\n", dir);
    EXPECT_EQ(quit.status, 0) << quit.errors;
    std::istringstream lines(quit.output);
    int told = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.compare(0, 8, "feature ") == 0 || line.compare(0, 9, "telluser ") == 0) << line;
        told += line == "telluser Cannot write q.PGN: No space left on device";
    }
    EXPECT_EQ(told, 1) << quit.output;
    EXPECT_NE(read_file(dir + "/zornet.log").find("telluser Cannot write q.PGN"), std::string::npos);
}

// ---- Game numbers -----------------------------------------------------------

TEST(GameRecords, AGameNumberTheFileDoesNotHoldKeepsTheGameInHand) {
    std::string dir = make_run_directory();
    FILE *empty = fopen((dir + "/empty.pgn").c_str(), "w");
    ASSERT_NE(empty, nullptr);
    fclose(empty);
    // Two records in g.pgn; each load below but the last two leaves the game after 3. d4.
    const std::vector<std::string> kept = {"LO g[3].pgn", "LO g[9].pgn", "LO empty.pgn", "LO missing.pgn",
                                           "LO missing.POS"};
    std::vector<std::string> lines = {"e2-e4", "e7-e5", "SA g.pgn", "Ng1-f3", "SA g.pgn", "d2-d4", "EV"};
    for (const std::string &load : kept)
        lines = concat(lines, {load, "EV"});
    ProgramRun run = console(dir, concat(lines, {"LO g[2].pgn", "EV", "LO g[1].pgn", "EV"}));
    ProgramRun control = console(dir, {"e2-e4", "e7-e5", "EV", "Ng1-f3", "EV", "d2-d4", "EV"});
    std::vector<std::string> keys = evaluations(run.output), expected = evaluations(control.output);
    ASSERT_EQ(keys.size(), kept.size() + 3) << run.output;
    ASSERT_EQ(expected.size(), 3u);
    for (size_t i = 0; i <= kept.size(); i++)
        EXPECT_EQ(keys[i], expected[2]) << (i ? kept[i - 1] : "before the loads");
    EXPECT_EQ(keys[kept.size() + 1], expected[1]) << "LO g[2].pgn";
    EXPECT_EQ(keys[kept.size() + 2], expected[0]) << "LO g[1].pgn";
}

// ---- Random games through both formats --------------------------------------

namespace {

// A game of random moves, as the console is given it.
struct RandomGame {
    std::string set_up;             // the PO line, or "" for the standard start
    std::vector<std::string> moves; // coordinate moves ('e2-e4', 'b7xa8N', 'e1-g1')
    std::string fen;                // the final position, as pgn-extract writes it
};

// The special moves made across the games.
struct SpecialMoves {
    int promotions = 0, under_promotions = 0, short_castles = 0, long_castles = 0, en_passant = 0;
};

// Tunables of the random mover: it takes a special move (promotion, castling, en passant)
// when it has one, and a pawn move half of the other times, so that pawns reach the last rank.
constexpr double TAKE_SPECIAL = 0.9;
constexpr double TAKE_PAWN = 0.5;
constexpr int MAX_PLIES = 160;

// Returns the console word of a listed move.
std::string coordinate_word(const MoveRecord *m) {
    std::string word = square_text(m->from);
    word += m->captured ? 'x' : '-';
    word += square_text(m->to);
    switch (m->flags & MF_PROMO) {
    case MF_PROMO_N:
        return word + "N";
    case MF_PROMO_B:
        return word + "B";
    case MF_PROMO_R:
        return word + "R";
    case MF_PROMO_Q:
        return word + "Q";
    default:
        return word;
    }
}

// Plays random legal moves from a FEN (the console's PO, fields included) or the standard
// start until the game ends or MAX_PLIES are played.
RandomGame random_game(std::mt19937 &random, const std::string &fen, SpecialMoves &seen) {
    RandomGame g;
    start_engine();
    search_flags = 0;
    ply = root_ply = list_base = 0;
    engine_side = 0;
    new_position(CMD_NEW_GAME);
    if (!fen.empty()) {
        g.set_up = "PO " + fen;
        char line[128];
        snprintf(line, sizeof line, "%s", g.set_up.c_str());
        if (parse_command(line) == CMD_SKIP) pass_move();
        set_up_en_passant();
    }
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    for (int i = 0; i < MAX_PLIES; i++) {
        set_sides();
        turn_side = side_to_move;
        generate_game_moves();
        if (game_state() >= STATE_ENGINE_MATES) break;
        std::vector<int> special, pawn, any;
        for (int slot = 1; slot <= ply_count[0]; slot++) {
            const MoveRecord *m = move_stack[slot];
            if (m->flags & MF_NONE) continue;
            any.push_back(slot);
            if (m->flags & (MF_PROMO | MF_CASTLE | MF_EN_PASSANT))
                special.push_back(slot);
            else if ((piece_table[m->piece]->code & TYPE_MASK) == PAWN)
                pawn.push_back(slot);
        }
        if (any.empty()) break;
        const std::vector<int> &from = !special.empty() && chance(random) < TAKE_SPECIAL ? special
                                       : !pawn.empty() && chance(random) < TAKE_PAWN     ? pawn
                                                                                         : any;
        int slot = from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
        const MoveRecord *m = move_stack[slot];
        seen.promotions += (m->flags & MF_PROMO) != 0;
        seen.under_promotions += (m->flags & MF_PROMO) && !(m->flags & MF_PROMO_Q);
        seen.short_castles += (m->flags & MF_CASTLE) && m->to > m->from;
        seen.long_castles += (m->flags & MF_CASTLE) && m->to < m->from;
        seen.en_passant += (m->flags & MF_EN_PASSANT) != 0;
        g.moves.push_back(coordinate_word(m));
        redo_limit = game_ply;
        play_move(slot);
    }
    g.fen = engine_fen();
    return g;
}

} // namespace

TEST(GameRecords, RandomGamesComeBackFromBothFormats) {
    REQUIRE_PGN_EXTRACT(extract_binary);
#ifdef ZORNET_SANITIZED
    constexpr int GAMES = 8; // each program run there is ten times slower
#else
    constexpr int GAMES = 30;
#endif
    // Set-ups whose castling rights or en-passant square the placement alone would not give.
    const char *const starts[] = {
        "", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1",
        "", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b Kq - 0 1",
        "", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "", "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2",
    };
    const char *const controls[][2] = {{"10", "1"}, {"60", "40"}, {"300", "ALL"}, {"900", "1"}};
    std::mt19937 random(19);
    std::uniform_int_distribution<int> clock_seconds(1, 5000);
    SpecialMoves seen;
    for (int k = 0; k < GAMES; k++) {
        RandomGame g = random_game(random, starts[k % (sizeof starts / sizeof starts[0])], seen);
        const char *const *control = controls[k % 4];
        std::vector<std::string> lines = {std::string("TL ") + control[0], std::string("ML ") + control[1]};
        if (!g.set_up.empty()) lines.push_back(g.set_up);
        lines.push_back("; random game " + std::to_string(k));
        lines = concat(lines, g.moves);
        lines = concat(lines,
                       {"WT " + std::to_string(clock_seconds(random)),
                        "BT " + std::to_string(clock_seconds(random)), "EV", "WT", "SA r.PGN", "SA r.POS"});
        std::string dir = make_run_directory();
        ProgramRun saved = console(dir, lines);
        std::string what = "game " + std::to_string(k) + " " + g.set_up;
        ASSERT_EQ(saved.status, 0) << what << saved.errors;
        std::string pgn = read_file(dir + "/r.PGN"), pos = read_file(dir + "/r.POS");
        // The independent reader takes the record and reaches the same position.
        ExtractReport r = extract(extract_binary, dir, dir + "/r.PGN", false);
        EXPECT_EQ(r.diagnostics, "") << what << "\n" << pgn;
        EXPECT_EQ(four_fields(r.final_fen), g.fen) << what << "\n" << pgn;
        // A new engine loads either file to the same position, the script with its clocks, and
        // saves the same files again.
        ProgramRun loaded =
            console(dir, {"LO r.POS", "EV", "WT", "SA s.POS", "SA s.PGN", "LO r.PGN", "EV", "SA t.PGN"});
        std::vector<std::string> before = evaluations(saved.output), after = evaluations(loaded.output);
        ASSERT_EQ(before.size(), 1u) << what << saved.output;
        ASSERT_EQ(after.size(), 2u) << what << loaded.output;
        EXPECT_EQ(after[0], before[0]) << what << "\n" << pos;
        EXPECT_EQ(after[1], before[0]) << what << "\n" << pgn;
        EXPECT_EQ(last_settings(loaded.output), last_settings(saved.output)) << what << "\n" << pos;
        EXPECT_EQ(read_file(dir + "/s.POS"), pos) << what;
        EXPECT_EQ(without_date(read_file(dir + "/s.PGN")), without_date(pgn)) << what;
        EXPECT_EQ(without_date(read_file(dir + "/t.PGN")), without_date(pgn)) << what;
    }
    // The mover's bias made every kind of special move.
    EXPECT_GT(seen.promotions, seen.under_promotions);
    EXPECT_GT(seen.under_promotions, 0);
    EXPECT_GT(seen.short_castles, 0);
    EXPECT_GT(seen.long_castles, 0);
    EXPECT_GT(seen.en_passant, 0);
}
