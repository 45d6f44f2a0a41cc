// zornet-openings: makes the match tool's openings file from named opening lines (TSV files with the
// columns eco, name, pgn).  Each line is played out on the referee's board; its final position is
// kept when the line has at least --min-plies plies, the side to move is not in check, and a GUI's
// edit commands can carry it (castling rights as the kings and rooks stand, no en-passant capture),
// so that an engine without setboard can play it.  Positions met before (the same placement, side,
// castling and en passant) are dropped.  A UCI engine (stockfish) searches each to a fixed depth
// with one thread and cleared tables, and positions scored within --margin centipawns of equality
// are kept; of those, --count evenly spaced in the order of the files make the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/referee/referee_protocol.h"
#include "tests/referee/referee_rules.h"
#include "tools/book_vetting.h"
#include "tools/match_openings.h"

// ---- Constants ------------------------------------------------------------
constexpr int DEFAULT_DEPTH = 12;
constexpr int DEFAULT_MARGIN_CP = 50;
constexpr int DEFAULT_COUNT = 300;
constexpr int DEFAULT_MIN_PLIES = 8;
constexpr int MAX_JOBS = 32;
constexpr int TSV_LINE_SIZE = 4096;
constexpr int FEN_KEY_FIELDS = 4; // placement, side, castling, en passant: what makes two starts one

// ---- Records --------------------------------------------------------------
struct Candidate {
    std::string fen;
    std::string eco, name;
};

static const char *const USAGE =
    "usage: zornet-openings [-j N] [--depth N] [--margin CP] [--count N] [--min-plies N]\n"
    "                       [--engine PATH] [--cache FILE] -o FILE LINES.tsv...\n"
    "  -j N           engine processes side by side (default 1)\n"
    "  --depth N      the engine's search depth (default 12)\n"
    "  --margin CP    keep positions the engine scores within CP of 0 (default 50)\n"
    "  --count N      positions in the file, evenly spaced over those kept (default 300)\n"
    "  --min-plies N  lines shorter than this are left out (default 8)\n"
    "  --engine PATH  the UCI engine that judges (default /usr/games/stockfish)\n"
    "  --cache FILE   search results, read and rewritten (none by default)\n"
    "  -o FILE        the openings file to write\n";

// Returns the FEN's first fields, which tell whether two start positions are one.
static std::string fen_key(const std::string &fen) {
    size_t at = 0;
    for (int field = 0; field < FEN_KEY_FIELDS && at != std::string::npos; field++)
        at = fen.find(' ', at + 1);
    return fen.substr(0, at);
}

// Replaces the characters the openings file gives a meaning to.
static std::string plain_text(std::string text) {
    for (char &c : text)
        if (c == ';' || c == '\t') c = ',';
    return text;
}

// Reads one TSV file of lines into the candidates; false when it cannot be read.
static bool read_lines(const char *path, int min_plies, std::vector<Candidate> &out,
                       std::set<std::string> &seen, long *refused) {
    FILE *f = fopen(path, "re");
    if (!f) {
        fprintf(stderr, "zornet-openings: cannot read %s\n", path);
        return false;
    }
    char line[TSV_LINE_SIZE];
    for (int number = 1; fgets(line, sizeof line, f); number++) {
        line[strcspn(line, "\r\n")] = 0;
        char *name = strchr(line, '\t');
        char *pgn = name ? strchr(name + 1, '\t') : nullptr;
        if (!pgn) continue;
        *name++ = 0;
        *pgn++ = 0;
        if (strcmp(line, "eco") == 0) continue; // the header row
        char fen[FEN_TEXT_SIZE];
        if (const char *why = read_opening(pgn, fen, sizeof fen)) {
            fprintf(stderr, "zornet-openings: %s line %d left out: %s\n", path, number, why);
            (*refused)++;
            continue;
        }
        if (game_plies < min_plies || side_in_check() || !edit_can_carry()) continue;
        if (!seen.insert(fen_key(fen)).second) continue;
        out.push_back(Candidate{fen, line, plain_text(name)});
    }
    fclose(f);
    return true;
}

// Reads a whole number of at least low; exits with the usage text for anything else.
static int whole_option(const char *text, int low, int high) {
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    if (end == text || *end || v < low || v > high) {
        fprintf(stderr, "zornet-openings: bad number \"%s\"\n%s", text, USAGE);
        exit(2);
    }
    return (int)v;
}

int main(int argc, char **argv) {
    VetSettings settings = {VET_ENGINE, nullptr, DEFAULT_DEPTH, 1, false};
    int margin = DEFAULT_MARGIN_CP, count = DEFAULT_COUNT, min_plies = DEFAULT_MIN_PLIES;
    const char *output = nullptr;
    std::vector<const char *> files;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        bool valued = a[0] == '-' && strcmp(a, "--help") != 0;
        if (valued && i + 1 >= argc) {
            fprintf(stderr, "%s", USAGE);
            return 2;
        }
        if (strcmp(a, "--help") == 0) {
            printf("%s", USAGE);
            return 0;
        } else if (strcmp(a, "-j") == 0) {
            settings.jobs = whole_option(argv[++i], 1, MAX_JOBS);
        } else if (strcmp(a, "--depth") == 0) {
            settings.depth = whole_option(argv[++i], 1, 60);
        } else if (strcmp(a, "--margin") == 0) {
            margin = whole_option(argv[++i], 0, 10000);
        } else if (strcmp(a, "--count") == 0) {
            count = whole_option(argv[++i], 1, MAX_OPENINGS);
        } else if (strcmp(a, "--min-plies") == 0) {
            min_plies = whole_option(argv[++i], 0, REFEREE_MAX_PLIES);
        } else if (strcmp(a, "--engine") == 0) {
            settings.engine = argv[++i];
        } else if (strcmp(a, "--cache") == 0) {
            settings.cache_path = argv[++i];
        } else if (strcmp(a, "-o") == 0) {
            output = argv[++i];
        } else if (a[0] == '-') {
            fprintf(stderr, "zornet-openings: unknown option %s\n%s", a, USAGE);
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (!output || files.empty()) {
        fprintf(stderr, "%s", USAGE);
        return 2;
    }
    // 1. The lines' final positions, one of each.
    start_rules();
    std::vector<Candidate> candidates;
    std::set<std::string> seen;
    long refused = 0;
    for (const char *path : files)
        if (!read_lines(path, min_plies, candidates, seen, &refused)) return 1;
    // 2. The engine's score of each.
    std::vector<VetPosition> positions;
    for (const Candidate &c : candidates)
        positions.push_back(VetPosition{c.fen, {}, "", "", {}});
    VetCounts counts;
    std::string error;
    if (!vet_positions(positions, settings, counts, error)) {
        fprintf(stderr, "zornet-openings: %s\n", error.c_str());
        return 1;
    }
    std::vector<int> kept;
    for (int i = 0; i < (int)positions.size(); i++) {
        int score = score_value(positions[i].best_score);
        if (score >= -margin && score <= margin) kept.push_back(i);
    }
    // 3. Evenly spaced over the kept ones, so every ECO volume has its share.
    std::vector<int> chosen;
    int total = (int)kept.size();
    for (int k = 0; k < count && k < total; k++)
        chosen.push_back(kept[(long)k * total / (count < total ? count : total)]);
    FILE *f = fopen(output, "we");
    if (!f) {
        fprintf(stderr, "zornet-openings: cannot write %s\n", output);
        return 1;
    }
    fprintf(f,
            "# ZORNET match openings: %zu positions, one FEN a line; after \";\" the opening line's ECO\n"
            "# code and name, and the judge's score (centipawns for the side to move).\n",
            chosen.size());
    fprintf(f, "# Made by:");
    for (int i = 0; i < argc; i++)
        fprintf(f, " %s", argv[i]);
    fprintf(f, "\n# Judge: %s, depth %d, one thread, %d MB table; kept within %d cp of 0.\n", settings.engine,
            settings.depth, VET_HASH_MB, margin);
    fprintf(f,
            "# Lines: %zu distinct final positions of at least %d plies (no check, no castling right or\n"
            "# en-passant capture a GUI's edit commands cannot carry), %d within the margin.\n",
            candidates.size(), min_plies, total);
    for (int i : chosen) {
        const Candidate &c = candidates[i];
        fprintf(f, "%s ; %s %s ; %s\n", c.fen.c_str(), c.eco.c_str(), c.name.c_str(),
                positions[i].best_score.c_str());
    }
    if (fclose(f) != 0) {
        fprintf(stderr, "zornet-openings: cannot write %s\n", output);
        return 1;
    }
    fprintf(stderr,
            "zornet-openings: %zu candidates (%ld lines left out), %d within %d cp, %zu written to %s\n",
            candidates.size(), refused, total, margin, chosen.size(), output);
    return 0;
}
