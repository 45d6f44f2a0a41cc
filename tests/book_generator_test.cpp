// The book generator run on small line files: the entries it records, the
// class rule, the fixed start position, refused moves, and vetting through a
// stand-in UCI engine whose scores are known (no stockfish needed); and run on
// the committed lines and cache, as the build runs it: the table it writes is
// the one built into the engine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "book/book.h"
#include "common/codes.h"
#include "position/board.h"
#include "tests/position_support.h"
#include "tests/process.h"
#include "tests/test_support.h"

namespace {

// One table row as the generator writes it.
struct Row {
    uint32_t key;
    int from, to;
    std::string cls;
    bool operator==(const Row &o) const {
        return key == o.key && from == o.from && to == o.to && cls == o.cls;
    }
};

// A stand-in engine: every search of all moves scores 50 and names no move, so
// each candidate is searched alone; a candidate from the g-file scores 19 (31
// below), from the h-file 20 (30 below), any other 50.  A bound line after the
// exact one must be ignored.
const char *const FAKE_ENGINE = "#!/bin/sh\n"
                                "while read -r line; do\n"
                                "  set -- $line\n"
                                "  case \"$1\" in\n"
                                "  uci) echo 'id name stand-in'; echo uciok ;;\n"
                                "  isready) echo readyok ;;\n"
                                "  go)\n"
                                "    if [ \"$4\" = searchmoves ]; then\n"
                                "      case \"$5\" in g*) s=19 ;; h*) s=20 ;; *) s=50 ;; esac\n"
                                "      echo \"info depth $3 seldepth 20 score cp $s nodes 1 pv $5\"\n"
                                "      echo \"info depth $3 score cp -900 upperbound\"\n"
                                "      echo \"bestmove $5\"\n"
                                "    else\n"
                                "      echo \"info depth $3 score cp 50 nodes 1\"\n"
                                "      echo 'bestmove 0000'\n"
                                "    fi ;;\n"
                                "  quit) exit 0 ;;\n"
                                "  esac\n"
                                "done\n";

// Writes a text file.
void write_text(const std::string &path, const std::string &text) {
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    fputs(text.c_str(), f);
    fclose(f);
}

// Writes a TSV file of lines (eco, name, pgn) with its header.
std::string write_lines(const std::string &dir, const char *name, const std::vector<std::string> &pgns) {
    std::string text = "eco\tname\tpgn\n";
    for (const std::string &p : pgns)
        text += "A00\tLine\t" + p + "\n";
    std::string path = dir + "/" + name;
    write_text(path, text);
    return path;
}

// Runs the generator with the arguments; the exit status, with its standard error in errors.
int run_bookgen(const std::string &dir, const std::string &args, std::string &errors) {
    // The binary's path comes from the build tree, which may hold blanks; the run directory holds none.
    std::string command =
        std::string("timeout 120 '") + ZORNET_BOOKGEN_BINARY + "' " + args + " 2>" + dir + "/err.txt";
    int status = std::system(command.c_str());
    errors = read_file(dir + "/err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the rows of a generated table source.
std::vector<Row> read_table(const std::string &path) {
    std::vector<Row> rows;
    FILE *f = fopen(path.c_str(), "r");
    if (!f) return rows;
    char line[200], cls[20];
    unsigned key;
    int from, to;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, " {0x%X, %d, %d, %19[A-Z_]}", &key, &from, &to, cls) == 4)
            rows.push_back(Row{key, from, to, cls});
    fclose(f);
    return rows;
}

// Returns the key of the position after the moves (coordinate text) from the start.
uint32_t key_after(const std::vector<std::string> &moves) {
    setup_position("startpos");
    EXPECT_TRUE(play_line(moves));
    return hash_key;
}

// Returns the rows of one key.
std::vector<Row> rows_of(const std::vector<Row> &rows, uint32_t key) {
    std::vector<Row> out;
    for (const Row &r : rows)
        if (r.key == key) out.push_back(r);
    return out;
}

TEST(BookGenerator, RecordsTheLinesWithTheStartPositionFixed) {
    std::string dir = make_run_directory(), errors;
    std::string lines = write_lines(dir, "lines.tsv",
                                    {"1. Nf3 d5 2. g3", "1. e4 c5 2. Nf3 d6 3. O-O",
                                     "1. c4 e5 2. Nc3 Qxh7 3. g3", "1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. O-O"});
    ASSERT_EQ(run_bookgen(dir, "--no-vet -o " + dir + "/table.cpp " + lines, errors), 0) << errors;
    std::vector<Row> rows = read_table(dir + "/table.cpp");
    // The start: d2-d4 then e2-e4 alone, whatever the lines play.
    uint32_t start = key_after({});
    EXPECT_EQ(rows_of(rows, start),
              (std::vector<Row>{{start, 84, 64, "OPN_CLOSED"}, {start, 85, 65, "OPN_OPEN"}}));
    // Both sides' moves; castling is the king's two squares.
    uint32_t after_nf3 = key_after({"g1f3"});
    EXPECT_EQ(rows_of(rows, after_nf3), (std::vector<Row>{{after_nf3, 34, 54, "OPN_CLOSED"}}));
    uint32_t before_castling = key_after({"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"});
    EXPECT_EQ(rows_of(rows, before_castling), (std::vector<Row>{{before_castling, 95, 97, "OPN_OPEN"}}));
    // A move that does not read cuts its line and is named; 3. g3 after it is never reached.
    EXPECT_NE(errors.find("lines.tsv:4: \"Qxh7\""), std::string::npos) << errors;
    uint32_t after_nc3 = key_after({"c2c4", "e7e5", "b1c3"});
    EXPECT_TRUE(rows_of(rows, after_nc3).empty());
    // "3. O-O" in the second line is illegal there (the bishop stands on f1): cut as well.
    EXPECT_NE(errors.find("lines.tsv:3: \"O-O\""), std::string::npos) << errors;
    // Sorted by key, one entry per key and move.
    for (size_t i = 1; i < rows.size(); i++) {
        ASSERT_LE(rows[i - 1].key, rows[i].key);
        if (rows[i - 1].key == rows[i].key) {
            ASSERT_LT((rows[i - 1].from << 8) | rows[i - 1].to, (rows[i].from << 8) | rows[i].to);
        }
    }
}

TEST(BookGenerator, ClassOfAMoveFromBothKindsOfLineFollowsTheMajority) {
    // 1. e4 e6 2. d4 and 1. d4 e6 2. e4 reach one position; d7-d5 is played there.
    const struct {
        const char *name;
        std::vector<std::string> pgns;
        const char *cls;
    } cases[] = {
        {"tie", {"1. e4 e6 2. d4 d5", "1. d4 e6 2. e4 d5"}, "OPN_CLOSED"},
        {"more open lines",
         {"1. e4 e6 2. d4 d5", "1. e4 e6 2. d4 d5 3. e5", "1. d4 e6 2. e4 d5"},
         "OPN_OPEN"},
        {"more closed lines",
         {"1. e4 e6 2. d4 d5", "1. d4 e6 2. e4 d5 3. Nc3", "1. d4 e6 2. e4 d5"},
         "OPN_CLOSED"},
    };
    uint32_t french = key_after({"e2e4", "e7e6", "d2d4"});
    for (const auto &c : cases) {
        std::string dir = make_run_directory(), errors;
        std::string lines = write_lines(dir, "lines.tsv", c.pgns);
        ASSERT_EQ(run_bookgen(dir, "--no-vet -o " + dir + "/table.cpp " + lines, errors), 0) << errors;
        EXPECT_EQ(rows_of(read_table(dir + "/table.cpp"), french),
                  (std::vector<Row>{{french, 34, 54, c.cls}}))
            << c.name;
    }
}

TEST(BookGenerator, VettingKeepsMovesWithinThirtyCentipawnsAndCachesTheSearches) {
    std::string dir = make_run_directory(), errors;
    std::string engine = dir + "/engine.sh";
    write_text(engine, FAKE_ENGINE);
    chmod(engine.c_str(), 0755);
    std::string a = write_lines(dir, "a.tsv", {"1. Nf3 d5 2. g3", "1. Nf3 d5 2. h3"});
    std::string b = write_lines(dir, "b.tsv", {"1. Nf3 d5 2. c4", "1. Nf3 d5 2. h3 Nc6"});
    std::string common = "--engine " + engine + " --cache " + dir + "/cache.tsv ";
    ASSERT_EQ(run_bookgen(dir, common + "-j 2 -o " + dir + "/first.cpp " + a + " " + b, errors), 0) << errors;
    EXPECT_NE(errors.find("dropped 1 of 5 candidate moves"), std::string::npos) << errors;
    std::vector<Row> rows = read_table(dir + "/first.cpp");
    // 31 below the best goes, 30 below stays.
    uint32_t after_d5 = key_after({"g1f3", "d7d5"});
    EXPECT_EQ(rows_of(rows, after_d5),
              (std::vector<Row>{{after_d5, 83, 63, "OPN_CLOSED"}, {after_d5, 88, 78, "OPN_CLOSED"}}));
    // A rerun over the cache searches nothing, in any file order, and writes the same bytes.
    ASSERT_EQ(run_bookgen(dir, common + "-o " + dir + "/second.cpp " + b + " " + a, errors), 0) << errors;
    EXPECT_NE(errors.find("8 searches from the cache, 0 run now"), std::string::npos) << errors;
    EXPECT_EQ(read_file(dir + "/first.cpp"), read_file(dir + "/second.cpp"));
    std::string cache = read_file(dir + "/cache.tsv");
    EXPECT_NE(cache.find("rnbqkbnr/ppp1pppp/8/3p4/8/5N2/PPPPPPPP/RNBQKB1R w KQkq -\tg2g3\t14\tcp 19\n"),
              std::string::npos)
        << cache;
}

TEST(BookGenerator, AReadOnlyCacheIsNeverWrittenAndASearchItLacksNeedsTheEngine) {
    std::string dir = make_run_directory(), errors;
    std::string engine = dir + "/engine.sh", missing = dir + "/missing";
    write_text(engine, FAKE_ENGINE);
    chmod(engine.c_str(), 0755);
    std::string a = write_lines(dir, "a.tsv", {"1. Nf3 d5 2. g3", "1. Nf3 d5 2. h3"});
    std::string b = write_lines(dir, "b.tsv", {"1. Nf3 d5 2. c4"});
    std::string cache = dir + "/cache.tsv";
    ASSERT_EQ(run_bookgen(dir, "--engine " + engine + " --cache " + cache + " -o " + dir + "/full.cpp " + a,
                          errors),
              0)
        << errors;
    const std::string filled = read_file(cache);
    // Covered by the cache: no engine needed, the same table, the cache untouched.
    ASSERT_EQ(run_bookgen(dir,
                          "--engine " + missing + " --read-cache " + cache + " -o " + dir + "/read.cpp " + a,
                          errors),
              0)
        << errors;
    EXPECT_NE(errors.find("searches from the cache, 0 run now"), std::string::npos) << errors;
    EXPECT_EQ(read_file(dir + "/read.cpp"), read_file(dir + "/full.cpp"));
    // A line the cache lacks: without the engine the run fails and says why; with it the
    // searches run, and the cache is still not written.
    std::string both = a + " " + b;
    EXPECT_EQ(run_bookgen(dir,
                          "--engine " + missing + " --read-cache " + cache + " -o " + dir + "/no.cpp " + both,
                          errors),
              1);
    EXPECT_NE(errors.find("searches of 1 positions are not in the cache " + cache + ", and " + missing +
                          " cannot run as a UCI engine"),
              std::string::npos)
        << errors;
    EXPECT_EQ(read_file(dir + "/no.cpp"), "");
    ASSERT_EQ(run_bookgen(dir,
                          "--engine " + engine + " --read-cache " + cache + " -o " + dir + "/run.cpp " + both,
                          errors),
              0)
        << errors;
    EXPECT_NE(errors.find(", 1 run now"), std::string::npos) << errors;
    EXPECT_EQ(read_file(cache), filled);
    // A read-only cache must exist: without it every search would run.
    EXPECT_EQ(run_bookgen(dir, "--engine " + engine + " --read-cache " + dir + "/none.tsv " + a, errors), 1);
    EXPECT_NE(errors.find("cannot read the vetting cache " + dir + "/none.tsv"), std::string::npos) << errors;
}

TEST(BookGenerator, TheBuiltTableIsTheOneTheCommittedLinesAndCacheGive) {
    std::string dir = make_run_directory(), errors;
    std::string lines;
    for (const char *name : {"a", "b", "c", "d", "e"})
        lines += std::string(" ") + ZORNET_BOOK_LINES + "/" + name + ".tsv";
    // As the build runs it, but with no engine at all: the cache must cover every line.
    ASSERT_EQ(run_bookgen(dir,
                          "--engine " + dir + "/missing --read-cache " + ZORNET_BOOK_CACHE + " -o " + dir +
                              "/table.cpp" + lines,
                          errors),
              0)
        << errors;
    EXPECT_NE(errors.find(", 0 run now"), std::string::npos) << errors;
    EXPECT_EQ(read_file(dir + "/table.cpp"), read_file(ZORNET_BOOK_TABLE));
    // The table compiled into this program, entry by entry.
    std::vector<Row> rows = read_table(dir + "/table.cpp");
    ASSERT_EQ((int)rows.size(), book_size);
    int keys = 0;
    for (int i = 0; i < book_size; i++) {
        const BookEntry &e = book_table[i];
        EXPECT_EQ(rows[i],
                  (Row{e.key, e.from, e.to, e.opening_class == OPN_OPEN ? "OPN_OPEN" : "OPN_CLOSED"}))
            << i;
        keys += i == 0 || e.key != book_table[i - 1].key;
    }
    // The figures the README gives.
    EXPECT_EQ(book_size, 6417);
    EXPECT_EQ(keys, 4947);
}

TEST(BookGenerator, AnEngineThatCannotRunEndsTheRun) {
    std::string dir = make_run_directory(), errors;
    std::string lines = write_lines(dir, "lines.tsv", {"1. Nf3 d5 2. g3"});
    EXPECT_EQ(run_bookgen(dir, "--engine " + dir + "/missing -o " + dir + "/table.cpp " + lines, errors), 1);
    EXPECT_NE(errors.find("cannot run"), std::string::npos) << errors;
    EXPECT_EQ(read_file(dir + "/table.cpp"), "");
}

} // namespace
