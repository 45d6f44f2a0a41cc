// The book table the build generated: its order and keys, and every entry checked
// against a replay of the opening lines it was built from (book/lines/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "book/book.h"
#include "common/codes.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/movegen.h"
#include "search/search_state.h"
#include "tests/test_support.h"

namespace {

constexpr int CODE_D2D4 = (84 << 8) | 64;
constexpr int CODE_E2E4 = (85 << 8) | 65;

int entry_code(int i) { return (book_table[i].from << 8) | book_table[i].to; }

// What the replay found for each entry.
struct EntryCheck {
    bool legal;        // listed in a position with its key
    bool validated;    // validate_book_move accepted it there
    bool played_open;  // a 1. e4 line plays it there
    bool played_other; // another line plays it there
};

// Tells whether validate_book_move accepts the move in the game position, on a scratch ply.
bool book_move_accepted(int code) {
    ply = root_ply = 1;
    list_base = ply_count[0];
    start_list();
    int accepted = validate_book_move(code);
    int listed = ply_count[1];
    ply = root_ply = 0;
    list_base = 0;
    return accepted == 1 && listed == 1;
}

// Checks every entry of the game position's key that the replay has not yet confirmed.
void check_position(std::vector<EntryCheck> &checks) {
    for (int i = book_find(hash_key); i < book_size && book_table[i].key == hash_key; i++) {
        if (checks[i].legal) continue;
        if (!find_game_move(book_table[i].from, book_table[i].to, 0)) continue;
        checks[i].legal = true;
        checks[i].validated = book_move_accepted(entry_code(i));
    }
}

// Notes that the line plays the move in the game position.
void note_played(std::vector<EntryCheck> &checks, const MoveRecord *m, bool open) {
    for (int i = book_find(hash_key); i < book_size && book_table[i].key == hash_key; i++)
        if (book_table[i].from == m->from && book_table[i].to == m->to)
            (open ? checks[i].played_open : checks[i].played_other) = true;
}

// Replays one line of movetext from the start, as far as its moves read; the number of moves played.
int replay_line(char *movetext, std::vector<EntryCheck> &checks) {
    setup_position("startpos");
    turn_side = side_to_move;
    bool open = false;
    int n = 0;
    for (char *word = strtok(movetext, " "); word; word = strtok(nullptr, " ")) {
        if (word[strlen(word) - 1] == '.') continue;
        int slot = parse_move(word);
        if (slot == 0) break;
        if (n++ == 0) open = strcmp(word, "e4") == 0;
        check_position(checks);
        note_played(checks, move_stack[slot], open);
        play_move(slot);
        set_sides();
        turn_side = side_to_move;
        generate_moves(SELECT_ALL, 1);
    }
    return n;
}

// Replays every line of every TSV file under book/lines; the number of moves played.
long replay_all_lines(std::vector<EntryCheck> &checks) {
    std::vector<std::string> files;
    for (const auto &f : std::filesystem::directory_iterator(ZORNET_BOOK_LINES))
        if (f.path().extension() == ".tsv") files.push_back(f.path().string());
    std::sort(files.begin(), files.end());
    long moves = 0;
    for (const std::string &path : files) {
        FILE *f = fopen(path.c_str(), "r");
        if (!f) continue;
        char row[2048];
        while (fgets(row, sizeof row, f)) {
            row[strcspn(row, "\r\n")] = 0;
            char *pgn = strchr(row, '\t');
            pgn = pgn ? strchr(pgn + 1, '\t') : nullptr;
            if (!pgn || strcmp(pgn + 1, "pgn") == 0) continue;
            moves += replay_line(pgn + 1, checks);
        }
        fclose(f);
    }
    return moves;
}

TEST(BookTable, SortedWithOneEntryPerKeyAndMove) {
    ASSERT_GT(book_size, 1);
    for (int i = 1; i < book_size; i++) {
        ASSERT_LE(book_table[i - 1].key, book_table[i].key) << i;
        // Under one key the moves stand in ascending move code, each once.
        if (book_table[i - 1].key == book_table[i].key) {
            ASSERT_LT(entry_code(i - 1), entry_code(i)) << i;
        }
    }
}

TEST(BookTable, KeysSquaresAndClassesAreWellFormed) {
    for (int i = 0; i < book_size; i++) {
        const BookEntry &e = book_table[i];
        EXPECT_EQ(e.key & 0x80008000u, 0u) << i;
        EXPECT_TRUE(is_playing_square(e.from) && is_playing_square(e.to) && e.from != e.to) << i;
        EXPECT_TRUE(e.opening_class == OPN_OPEN || e.opening_class == OPN_CLOSED) << i;
    }
}

TEST(BookTable, StartPositionHoldsQueenPawnThenKingPawn) {
    setup_position("startpos");
    int i = book_find(hash_key);
    ASSERT_EQ(book_table[i].key, hash_key);
    ASSERT_LT(i + 1, book_size);
    EXPECT_EQ(entry_code(i), CODE_D2D4);
    EXPECT_EQ(book_table[i].opening_class, OPN_CLOSED);
    EXPECT_EQ(book_table[i + 1].key, hash_key);
    EXPECT_EQ(entry_code(i + 1), CODE_E2E4);
    EXPECT_EQ(book_table[i + 1].opening_class, OPN_OPEN);
    if (i + 2 < book_size) {
        EXPECT_NE(book_table[i + 2].key, hash_key);
    }
}

TEST(BookTable, EveryEntryIsPlayedByTheLinesAndAccepted) {
    start_engine();
    std::vector<EntryCheck> checks(book_size, EntryCheck{false, false, false, false});
    ASSERT_GT(replay_all_lines(checks), 0);
    setup_position("startpos");
    uint32_t start_key = hash_key;
    for (int i = 0; i < book_size; i++) {
        const BookEntry &e = book_table[i];
        std::string move = square_text(e.from);
        move += square_text(e.to);
        EXPECT_TRUE(checks[i].legal) << i << " " << move << " is legal in no position of the lines";
        EXPECT_TRUE(checks[i].validated) << i << " " << move << " is refused by validate_book_move";
        if (e.key == start_key) continue; // the start position's two moves are fixed
        EXPECT_TRUE(checks[i].played_open || checks[i].played_other)
            << i << " " << move << " no line plays it";
        // A move only 1. e4 lines play is open, one only other lines play is closed.
        if (checks[i].played_open != checks[i].played_other) {
            EXPECT_EQ(e.opening_class, checks[i].played_open ? OPN_OPEN : OPN_CLOSED) << i << " " << move;
        }
    }
}

} // namespace
