// The console command reader: codes, settings, file names, square edits.
#include <gtest/gtest.h>

#include <string>

#include "frontend/commands.h"
#include "frontend/dispatch.h"
#include "position/board.h"
#include "search/clock.h"
#include "search/hash_table.h"
#include "search/search_state.h"
#include "tests/test_support.h"

namespace {

// Copies the text into a local array, so parse_command gets a buffer of its own. snprintf would
// cut at 299 characters; the longest line used below, a comment of 2 + 280 characters, still fits
// whole.
int parse(const std::string &text) {
    char line[300];
    snprintf(line, sizeof line, "%s", text.c_str());
    return parse_command(line);
}

} // namespace

// The table fixes that case, leading blanks and anything after the command word do not change the
// code. A result of 0 covers unknown words, empty lines and commands such as "tr" alike, so it
// does not tell them apart.
TEST(FrontendCommands, CommandWordsAndTheirCodes) {
    ASSERT_TRUE(setup_position("startpos"));
    const struct {
        const char *line;
        int code;
    } cases[] = {
        {"ng", CMD_NEW_GAME},
        {"NG", CMD_NEW_GAME},
        {"Ng", CMD_NEW_GAME},
        {"  ex  \n", CMD_EXIT},
        {"ex now", CMD_EXIT},
        {"ym", CMD_YOUR_MOVE},
        {"st", CMD_STOP},
        {"tb", CMD_TAKE_BACK},
        {"un", CMD_UNDO},
        {"cl", CMD_CLEAR},
        {"sk", CMD_SKIP},
        {"..", CMD_SKIP},
        {"...", CMD_SKIP},
        {"mk", CMD_MARK},
        {"?", CMD_HELP},
        {"he", CMD_HELP},
        {"HELP", CMD_HELP},
        {"??", CMD_FULL_HELP},
        {"sm", CMD_SHOW_MOVES},
        {"ev", CMD_EVALUATE},
        {"bd", CMD_BOARD},
        {"wt", CMD_SETTINGS},
        {"bt\n", CMD_SETTINGS},
        {"tl", CMD_SETTINGS},
        {"ml", CMD_SETTINGS},
        {"ht", CMD_SETTINGS},
        {"tr", 0},
        {"tr x", 0},
        {"", 0},
        {" \t\r\n", 0},
        {"xyz", 0},
        {"sq", 0},
        {"po", CMD_POSITION},
        {"sa", CMD_SAVE},
        {"lo", CMD_LOAD},
        {"li", CMD_LIST},
        {";", 0},
        {"????", 0},
        {"e2e4", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse(c.line), c.code) << "'" << c.line << "'";
    EXPECT_EQ(execute_command(std::string(60, 'N').c_str(), nullptr), 0);
    // Called directly, execute_command answers CMD_DONE for "tr", where parse_command gives 0 in
    // the table above. Only at this level does a command already carried out differ from an
    // unknown word.
    EXPECT_EQ(execute_command("tr", nullptr), CMD_DONE);
}

TEST(FrontendCommands, FlagSwitches) {
    // Run in order from no flags: a bare word toggles, Y and N set and clear; EZ is ponder off.
    const struct {
        const char *line;
        uint32_t flag;
        bool set;
    } steps[] = {
        {"db", GF_POST, true},      {"db", GF_POST, false},      {"db yes", GF_POST, true},
        {"db no", GF_POST, false},  {"an Y", GF_ANALYSIS, true}, {"be y", GF_BEEP, true},
        {"ez y", GF_PONDER, false}, {"ez n", GF_PONDER, true},   {"ez", GF_PONDER, false},
    };
    uint32_t saved = game_flags;
    game_flags = 0;
    // Each step starts from the flags the one before left: "ez n" turns GF_PONDER on, so the bare
    // "ez" after it toggles it off. Reordering rows changes what the bare words should give.
    for (const auto &s : steps) {
        parse(s.line);
        EXPECT_EQ((game_flags & s.flag) != 0, s.set) << s.line;
    }
    game_flags = saved;
}

TEST(FrontendCommands, FileNamesAndComment) {
    const struct {
        const char *line, *base, *ext;
    } cases[] = {
        {"SA game.pgn", "game", ".pgn"},
        {"SA mygamefile", "mygamefi", ".pgn"},
        {"SA g.txt", "g", ".pgn"},
        {"LO other.POS", "other", ".POS"},
        {"li listing.pgn", "listing.", ".POS"},
        {"sa .pgn", ".pgn", ".POS"},
        {"SA a.b.PgN", "a.b", ".PgN"},
    };
    // The rows depend on their order, because a line without a usable extension keeps the file_ext
    // of the row before. "listing.pgn" is cut after eight characters to "listing.", which loses
    // its extension, so ".POS" from "other.POS" stays.
    for (const auto &c : cases) {
        parse(c.line);
        EXPECT_STREQ(file_base, c.base) << c.line;
        EXPECT_STREQ(file_ext, c.ext) << c.line;
    }
    // A directory is refused: no command, and the current name stays.
    EXPECT_EQ(parse("SA ../../etc/passwd"), 0);
    EXPECT_STREQ(file_base, "a.b");
    EXPECT_EQ(parse("LO c:\\game.pos"), 0);
    EXPECT_EQ(parse("LI /tmp/x"), 0);
    EXPECT_STREQ(file_base, "a.b");
    EXPECT_STREQ(file_ext, ".PgN");
    parse("SA " + std::string(40, 'x'));
    EXPECT_EQ(std::string(file_base), std::string(8, 'x'));
    // The blank after the semicolon and the line end are dropped, but trailing blanks belong to
    // the comment.
    parse("; a comment with blanks  \n");
    EXPECT_STREQ(game_comment, "a comment with blanks  ");
    // 280 characters are more than game_comment holds; the text is cut to leave room for the
    // terminating null.
    parse("; " + std::string(280, 'c'));
    EXPECT_EQ(strlen(game_comment), (size_t)COMMENT_SIZE - 1);
    snprintf(file_ext, sizeof file_ext, ".POS");
    snprintf(file_base, sizeof file_base, "ZORNET");
    game_comment[0] = 0;
}

TEST(FrontendCommands, SquareEditsAndPositions) {
    ASSERT_TRUE(setup_position("startpos"));
    EXPECT_EQ(parse("sq e5=Q"), 0); // no free record: both queen and every pawn are on the board
    // Taking the queen off d1 frees her record, so the same "e5=Q" that was refused above now
    // succeeds.
    EXPECT_EQ(parse("SQ d1="), CMD_SQUARE);
    EXPECT_EQ(board[94], 0);
    EXPECT_EQ(parse("sq e5=Q"), CMD_SQUARE);
    EXPECT_EQ(board[55], WHITE | QUEEN);
    EXPECT_EQ(parse("SQ E5="), CMD_SQUARE);
    EXPECT_EQ(board[55], 0);
    EXPECT_EQ(parse("SQ e4=k"), 0); // a second black king is refused
    EXPECT_EQ(parse("SQ I1=K"), 0);
    EXPECT_EQ(parse("SQ K2=Q"), 0); // not a1: letters past h wrap into no row
    // Board indexes are ten to a row, with a1 at 91. K is the eleventh letter, so K2 would come to
    // 80 + 11 = 91; the rook still standing there shows that the edit was refused.
    EXPECT_EQ(board[91], WHITE | ROOK);
    EXPECT_EQ(parse("SQ e1"), 0);
    EXPECT_EQ(parse("SQ =K"), 0);
    EXPECT_EQ(parse("SQ e==K"), 0);
    EXPECT_EQ(parse("SQ ##=K"), 0);
    // With black to move the code is CMD_SKIP; the next FEN, which names no side, gives
    // CMD_POSITION.
    EXPECT_EQ(parse("PO rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"), CMD_SKIP);
    EXPECT_EQ(parse("PO 4k3/8/8/8/8/8/8/4K3"), CMD_POSITION);
    EXPECT_EQ(board[25], BLACK | KING);
    EXPECT_EQ(board[95], WHITE | KING);
}

TEST(FrontendCommands, NumbersOutOfRangeOrMissingChangeNothing) {
    int saved_seconds = level_seconds, saved_moves = level_moves;
    long saved_white = side_clock_ms[1];
    long saved_hash = hash_size;
    // With no clock running, the stored times can be compared exactly.
    running_clock = 0;
    level_moves = 40;
    EXPECT_EQ(parse("WT -5"), 0);
    EXPECT_EQ(parse("WT abc"), 0);
    EXPECT_EQ(parse("WT 65521"), 0); // would read as a clock operation
    EXPECT_EQ(side_clock_ms[1], saved_white);
    EXPECT_EQ(parse("ML 0"), 0);
    EXPECT_EQ(parse("ML 500"), 0);
    EXPECT_EQ(parse("ML -3"), 0);
    EXPECT_EQ(level_moves, 40);
    // Accepted settings return 0 just as refused ones do, so only the variables show which
    // happened.
    EXPECT_EQ(parse("ml all"), 0);
    EXPECT_EQ(level_moves, SUDDEN_DEATH);
    EXPECT_EQ(parse("ML 1"), 0);
    EXPECT_EQ(level_moves, 1);
    EXPECT_EQ(parse("HT abc"), 0);
    EXPECT_EQ(hash_size, saved_hash);
    // TL sets the level and refills both clocks, 90 * 1000 ms each, while BT below sets black's
    // clock.
    EXPECT_EQ(parse("TL 90"), 0);
    EXPECT_EQ(level_seconds, 90);
    EXPECT_EQ(side_clock_ms[1], 90000);
    EXPECT_EQ(side_clock_ms[2], 90000);
    EXPECT_EQ(parse("TL x"), 0);
    EXPECT_EQ(level_seconds, 90);
    EXPECT_EQ(parse("BT 45"), 0);
    EXPECT_EQ(side_clock_ms[2], 45000);
    level_seconds = saved_seconds;
    level_moves = saved_moves;
    side_clock_ms[1] = side_clock_ms[2] = saved_white;
}

TEST(FrontendCommands, DuringASearchBoardEditsAndTheTableSizeAreHeldUntilItEnds) {
    ASSERT_TRUE(setup_position("startpos"));
    long saved_hash = hash_size;
    const struct {
        const char *line;
        // held is the code returned while the search flag is set, code the one returned when the
        // line is finally carried out.
        int held, code;
    } cases[] = {{"PO 4k3/8/8/8/8/8/8/4K3", CMD_POSITION, CMD_POSITION},
                 {"PO 4k3/8/8/8/8/8/8/4K3 b", CMD_POSITION, CMD_SKIP},
                 {"SQ e2=", CMD_SQUARE, CMD_SQUARE},
                 {"SQ I1=K", CMD_SQUARE, 0}};
    for (const auto &c : cases) {
        ASSERT_TRUE(setup_position("startpos"));
        // No search runs here; the flag alone makes the reader hold the line. Even the invalid "SQ
        // I1=K" is held as CMD_SQUARE, and its refusal shows up as 0 only when the held line is
        // run.
        search_flags |= SF_SEARCHING;
        EXPECT_EQ(parse(c.line), c.held) << c.line;
        EXPECT_EQ(board[21], BLACK | ROOK) << c.line; // nothing changed under the search
        EXPECT_EQ(board[85], WHITE | PAWN) << c.line;
        search_flags &= ~SF_SEARCHING;
        EXPECT_EQ(run_deferred_lines(c.held), c.code) << c.line;
        // Both FENs leave a8 and e2 empty. "SQ e2=" clears e2 alone, and the refused edit leaves
        // both squares as they were.
        EXPECT_EQ(board[21], c.code == CMD_POSITION || c.code == CMD_SKIP ? 0 : BLACK | ROOK) << c.line;
        EXPECT_EQ(board[85], c.code == 0 ? WHITE | PAWN : 0) << c.line;
        // With nothing left to run, the code passed in comes back unchanged.
        EXPECT_EQ(run_deferred_lines(CMD_NEW_GAME), CMD_NEW_GAME); // carried out once
    }
    ASSERT_TRUE(setup_position("startpos"));
    search_flags |= SF_SEARCHING;
    EXPECT_EQ(parse("HT 1"), 0);
    EXPECT_EQ(hash_size, saved_hash);
    search_flags &= ~SF_SEARCHING;
    EXPECT_EQ(run_deferred_lines(0), 0);
    // The number given to HT counts millions, so the held "HT 1" becomes 1000000 once the flag is
    // cleared.
    EXPECT_EQ(hash_size, 1000000);
    hash_allocate(saved_hash);
}
