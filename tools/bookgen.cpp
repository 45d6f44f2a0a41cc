// Bookgen: builds the opening book table source from lines of standard
// algebraic movetext (TSV files with the columns eco, name, pgn).
//
// Every line is played from the start with the engine's own move reader; each
// position on the way gives a candidate (hash_key before the move, from, to,
// class).  A word that does not read as a legal move ends its line and is
// reported; a legal move the book probe could not offer (en passant) is
// reported and left out, and the line goes on.  Candidates are vetted by a strong UCI engine (see
// book_vetting.h) unless --no-vet is given.  The table is written sorted by unsigned key and, under one key,
// by move code (from << 8 | to), one entry per (key, move):
// - class: OPN_OPEN when more of the lines that play the move there begin
//   1. e4 than not, else OPN_CLOSED (a tie, too: the class outside the book);
// - a candidate met in several positions with one key (other castling rights,
//   another side to move) is kept only when every one of them keeps it;
// - the start position holds exactly d2-d4 (OPN_CLOSED) and e2-e4 (OPN_OPEN),
//   whatever the lines offer, unvetted.
// The output depends only on the set of lines and the vetting results, not on
// the order of the files, so the same inputs and cache give the same file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "book/book.h"
#include "common/codes.h"
#include "notation/forsyth.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/movegen.h"
#include "position/start_up.h"
#include "search/search_state.h"
#include "tools/book_vetting.h"

// ---- Constants ------------------------------------------------------------
constexpr int LINE_SIZE = 2048; // a longer TSV row is reported and skipped
constexpr int MAX_JOBS = 32;
constexpr int PGN_COLUMN = 2; // eco, name, pgn
constexpr int CODE_D2D4 = (84 << 8) | 64;
constexpr int CODE_E2E4 = (85 << 8) | 65;

// ---- Records --------------------------------------------------------------
// One (key, move) with the lines that play it and the positions it was met in.
struct Candidate {
    uint32_t key;
    int from, to;
    int open_lines, closed_lines;
    std::vector<int> positions; // indexes into the vetting list
    bool kept;
};

// ---- Globals --------------------------------------------------------------
static std::map<uint64_t, Candidate> candidates; // by key << 16 | move code: the table's order
static std::vector<VetPosition> vet_list;
static std::map<std::string, int> vet_index; // by FEN
static long lines_read = 0, moves_read = 0, moves_refused = 0, moves_unoffered = 0;

// Every line as it was played (coordinate words), with its class, for the extension.
struct PlayedLine {
    std::vector<std::string> moves;
    bool open;
    bool active; // still extended
};
static std::vector<PlayedLine> played_lines;
static std::map<uint64_t, Candidate> deep_candidates; // the extension's moves, in the table's order

static const char *const USAGE =
    "usage: zornet-bookgen [--no-vet] [-j N] [--depth N] [--cache FILE] [--engine PATH] [-o FILE] "
    "LINES.tsv...\n"
    "  --no-vet      keep every move the lines play (no engine needed)\n"
    "  -j N          run N engine processes side by side (default 1)\n"
    "  --depth N     vetting search depth (default 14)\n"
    "  --cache FILE  vetting results, read and rewritten (book/vetting_cache.tsv)\n"
    "  --engine PATH the UCI engine that vets (default /usr/games/stockfish)\n"
    "  -o FILE       the table source to write (default: standard output)\n"
    "  --extend N    also extend every line by N plies of the vetting engine's best moves\n"
    "  --deep-out FILE  the extension's table source (default book/deep_book_table.cpp)\n";

// ---- The position as FEN, for the vetting engine --------------------------
// Tells whether the square holds the piece code and that piece never moved.
static bool unmoved(int sq, int code) {
    return board[sq] == code && piece_table[board_index[sq]]->moves_made == 0;
}

// Returns the FEN of the position on the board without the move counters;
// ep is the square a double step passed over (0: none).
static std::string position_fen(int ep) {
    std::string placement = forsyth_text(board, 1);
    placement.resize(placement.size() - 2); // forsyth_text ends with " w"
    bool white = side_to_move->colour == WHITE;
    std::string castling;
    if (unmoved(SQ_E1, WHITE | KING)) {
        if (unmoved(SQ_H1, WHITE | ROOK)) castling += 'K';
        if (unmoved(SQ_A1, WHITE | ROOK)) castling += 'Q';
    }
    if (unmoved(SQ_E8, BLACK | KING)) {
        if (unmoved(SQ_H8, BLACK | ROOK)) castling += 'k';
        if (unmoved(SQ_A8, BLACK | ROOK)) castling += 'q';
    }
    if (castling.empty()) castling = "-";
    // The en-passant square only when a pawn can take there, so transpositions share a FEN.
    std::string passed = "-";
    if (ep) {
        int pawn = side_to_move->colour | PAWN, beside = ep - side_to_move->forward;
        if (board[beside - 1] == pawn || board[beside + 1] == pawn) passed = square_text(ep);
    }
    return placement + (white ? " w " : " b ") + castling + " " + passed;
}

// ---- Reading the lines ----------------------------------------------------
// Tells whether the book probe could offer the move here: validate_book_move
// accepts it and it stays in the list (it takes no en passant, for one).
static bool probe_accepts(const MoveRecord *m) {
    ply = root_ply = 1;
    list_base = ply_count[0];
    start_list();
    int accepted = validate_book_move((m->from << 8) | m->to);
    bool listed = ply_count[1] == 1;
    ply = root_ply = 0;
    list_base = 0;
    return accepted == 1 && listed;
}

// Notes the move of a line in the position on the board.
static void add_candidate(const MoveRecord *m, bool open, int ep) {
    int code = (m->from << 8) | m->to;
    uint64_t id = ((uint64_t)hash_key << 16) | (uint64_t)code;
    auto found = candidates.find(id);
    if (found == candidates.end())
        found = candidates.emplace(id, Candidate{hash_key, m->from, m->to, 0, 0, {}, true}).first;
    Candidate &c = found->second;
    (open ? c.open_lines : c.closed_lines)++;
    std::string fen = position_fen(ep);
    auto at = vet_index.find(fen);
    if (at == vet_index.end()) {
        at = vet_index.emplace(fen, (int)vet_list.size()).first;
        vet_list.push_back(VetPosition{fen, {}, "", "", {}});
    }
    for (int p : c.positions)
        if (p == at->second) return;
    c.positions.push_back(at->second);
}

// Returns the coordinate text of a move ("e2e4", castling as the king's move).
static std::string coordinate(int from, int to) {
    std::string text = square_text(from); // square_text reuses one buffer
    return text + square_text(to);
}

// Plays one line of movetext from the start; where names the line in reports.
static void play_line(char *movetext, const std::string &where) {
    set_up_game("startpos");
    turn_side = side_to_move;
    bool open = false;
    int ep = 0, n = 0;
    played_lines.push_back(PlayedLine{{}, false, true});
    for (char *word = strtok(movetext, " "); word; word = strtok(nullptr, " ")) {
        size_t len = strlen(word);
        if (len > 0 && word[len - 1] == '.') continue; // a move number: "1." or "1..."
        int slot = parse_move(word);
        if (slot == 0 || (move_stack[slot]->flags & MF_NONE)) {
            fprintf(stderr, "%s: \"%s\" does not read as a legal move; the rest of the line is dropped\n",
                    where.c_str(), word);
            moves_refused++;
            return;
        }
        if (n++ == 0) open = strcmp(word, "e4") == 0;
        const MoveRecord *m = move_stack[slot];
        moves_read++;
        played_lines.back().moves.push_back(coordinate(m->from, m->to));
        played_lines.back().open = open;
        // A move the probe would refuse is no entry; the line goes on past it.
        if (probe_accepts(m)) {
            add_candidate(m, open, ep);
        } else {
            fprintf(stderr, "%s: \"%s\" cannot be offered from the book; it is no entry\n", where.c_str(),
                    word);
            moves_unoffered++;
        }
        bool pawn = (piece_table[m->piece]->code & TYPE_MASK) == PAWN;
        ep = pawn && std::abs(m->to - m->from) == 20 ? (m->from + m->to) / 2 : 0;
        // The game moves on as the main loop moves it: the turn, then the legal list.
        redo_limit = 0;
        play_move(slot);
        set_sides();
        turn_side = side_to_move;
        generate_moves(SELECT_ALL, 1);
    }
}

// Reads one TSV file of lines; false when it cannot be read.
static bool read_lines(const char *path) {
    FILE *f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "zornet-bookgen: cannot read %s\n", path);
        return false;
    }
    char row[LINE_SIZE];
    int number = 0;
    while (fgets(row, sizeof row, f)) {
        number++;
        std::string where = std::string(path) + ":" + std::to_string(number);
        size_t len = strlen(row);
        if (len == sizeof row - 1 && row[len - 1] != '\n') {
            fprintf(stderr, "%s: row longer than %d characters skipped\n", where.c_str(), LINE_SIZE - 2);
            int c = 0;
            while (c != EOF && c != '\n')
                c = fgetc(f); // the rest of the row
            continue;
        }
        while (len > 0 && (row[len - 1] == '\n' || row[len - 1] == '\r'))
            row[--len] = 0;
        if (len == 0 || (number == 1 && strncmp(row, "eco\t", 4) == 0)) continue;
        // The third column holds the movetext.
        char *field = row;
        for (int column = 0; column < PGN_COLUMN && field; column++) {
            field = strchr(field, '\t');
            if (field) field++;
        }
        if (!field) {
            fprintf(stderr, "%s: no pgn column; row skipped\n", where.c_str());
            continue;
        }
        char *tab = strchr(field, '\t');
        if (tab) *tab = 0;
        lines_read++;
        play_line(field, where);
    }
    fclose(f);
    return true;
}

// ---- Vetting --------------------------------------------------------------
// Vets every candidate outside the start position; the number dropped, or -1 on failure.
static long vet_candidates(const VetSettings &settings, uint32_t start_key) {
    // Each position's candidate moves, sorted and unique.
    for (const auto &entry : candidates) {
        const Candidate &c = entry.second;
        if (c.key == start_key) continue;
        for (int p : c.positions)
            vet_list[p].moves.push_back(coordinate(c.from, c.to));
    }
    std::vector<VetPosition> work;
    std::vector<int> work_of(vet_list.size(), -1);
    for (size_t p = 0; p < vet_list.size(); p++) {
        std::vector<std::string> &moves = vet_list[p].moves;
        std::sort(moves.begin(), moves.end());
        moves.erase(std::unique(moves.begin(), moves.end()), moves.end());
        if (moves.empty()) continue;
        work_of[p] = (int)work.size();
        work.push_back(vet_list[p]);
    }
    VetCounts counts;
    std::string error;
    if (!vet_positions(work, settings, counts, error)) {
        fprintf(stderr, "zornet-bookgen: %s\n", error.c_str());
        return -1;
    }
    fprintf(stderr, "zornet-bookgen: %ld searches from the cache, %ld run now\n", counts.cached, counts.run);
    long dropped = 0;
    for (auto &entry : candidates) {
        Candidate &c = entry.second;
        if (c.key == start_key) continue;
        std::string move = coordinate(c.from, c.to);
        for (int p : c.positions) {
            const VetPosition &v = work[work_of[p]];
            int i = (int)(std::lower_bound(v.moves.begin(), v.moves.end(), move) - v.moves.begin());
            if (!move_is_kept(v, i)) c.kept = false;
        }
        if (!c.kept) dropped++;
    }
    return dropped;
}

// ---- The extension --------------------------------------------------------
// Plays a line from the start as far as it has gone; the square its last move passed over
// when that was a double step (0: none), or -1 when a move no longer reads.
static int replay(const PlayedLine &line) {
    set_up_game("startpos");
    turn_side = side_to_move;
    int ep = 0;
    for (const std::string &word : line.moves) {
        int slot = pure_coordinate_move(word.c_str());
        if (slot == 0 || (move_stack[slot]->flags & MF_NONE)) return -1;
        const MoveRecord *m = move_stack[slot];
        bool pawn = (piece_table[m->piece]->code & TYPE_MASK) == PAWN;
        ep = pawn && std::abs(m->to - m->from) == 20 ? (m->from + m->to) / 2 : 0;
        redo_limit = 0;
        play_move(slot);
        set_sides();
        turn_side = side_to_move;
        generate_moves(SELECT_ALL, 1);
    }
    return ep;
}

// Tells whether the main table holds a kept move for the key.
static bool in_main_book(uint32_t key) {
    auto at = candidates.lower_bound((uint64_t)key << 16);
    for (; at != candidates.end() && at->second.key == key; ++at)
        if (at->second.kept) return true;
    return false;
}

// Extends every line by plies of the vetting engine's best moves, as long as its position is
// no main-book position and the best move can be offered from the book; false on failure.
static bool extend_lines(const VetSettings &settings, int plies) {
    for (PlayedLine &line : played_lines)
        line.active = !line.moves.empty();
    for (int round = 1; round <= plies; round++) {
        // The lines' positions, each searched once.
        std::map<std::string, std::vector<size_t>> by_fen;
        for (size_t i = 0; i < played_lines.size(); i++) {
            PlayedLine &line = played_lines[i];
            if (!line.active) continue;
            int ep = replay(line);
            if (ep < 0 || (move_stack[list_base + 1]->flags & MF_NONE) || in_main_book(hash_key)) {
                line.active = false;
                continue;
            }
            by_fen[position_fen(ep)].push_back(i);
        }
        if (by_fen.empty()) break;
        std::vector<VetPosition> frontier;
        for (const auto &entry : by_fen)
            frontier.push_back(VetPosition{entry.first, {}, "", "", {}});
        VetCounts counts;
        std::string error;
        if (!vet_positions(frontier, settings, counts, error)) {
            fprintf(stderr, "zornet-bookgen: %s\n", error.c_str());
            return false;
        }
        // Each line takes its position's best move, when the book could offer it there.
        long added = 0;
        for (const VetPosition &v : frontier) {
            for (size_t i : by_fen[v.fen]) {
                PlayedLine &line = played_lines[i];
                replay(line);
                int slot = v.best_move.size() == 4 ? pure_coordinate_move(v.best_move.c_str()) : 0;
                if (slot == 0 || !probe_accepts(move_stack[slot])) {
                    line.active = false;
                    continue;
                }
                const MoveRecord *m = move_stack[slot];
                uint64_t id = ((uint64_t)hash_key << 16) | (uint64_t)((m->from << 8) | m->to);
                auto found = deep_candidates.find(id);
                if (found == deep_candidates.end()) {
                    found = deep_candidates.emplace(id, Candidate{hash_key, m->from, m->to, 0, 0, {}, true})
                                .first;
                    added++;
                }
                (line.open ? found->second.open_lines : found->second.closed_lines)++;
                line.moves.push_back(v.best_move);
            }
        }
        fprintf(stderr, "zornet-bookgen: extension ply %d: %zu positions, %ld new moves\n", round,
                frontier.size(), added);
    }
    return true;
}

// Returns the number of candidates that vetting judges: all but the start position's.
static long vetted_count(uint32_t start_key) {
    long n = 0;
    for (const auto &entry : candidates)
        n += entry.second.key != start_key;
    return n;
}

// ---- Writing the table ----------------------------------------------------
// Returns a move as "e2-e4" for the comment beside its entry.
static std::string move_words(int from, int to) {
    std::string text = square_text(from);
    return text + "-" + square_text(to);
}

// Writes the table source; false when it cannot be written.
static bool write_table(FILE *out, const std::vector<BookEntry> &table, const std::string &summary,
                        const std::string &vetting, const char *name, const char *size_name) {
    fprintf(out, "// The opening book table, written by zornet-bookgen from book/lines/: do not edit.\n");
    fprintf(out, "//\n");
    // Each line of the notes under a comment mark of its own.
    std::string notes = vetting + "\n" + summary;
    for (size_t at = notes.find('\n'); at != std::string::npos; at = notes.find('\n', at + 1))
        notes.replace(at, 1, "\n// ");
    fprintf(out, "// %s\n", notes.c_str());
    fprintf(out, "// Entries: key (hash_key before the move), from, to (mailbox squares), class.\n");
    fprintf(out, "#include \"book/book.h\"\n\n");
    fprintf(out, "const BookEntry %s[] = {\n", name);
    for (const BookEntry &e : table) {
        bool open = e.opening_class == OPN_OPEN;
        // Padded so that the comments line up as clang-format lines them up.
        fprintf(out, "    {0x%08X, %d, %d, %s},%s // %s\n", (unsigned)e.key, e.from, e.to,
                open ? "OPN_OPEN" : "OPN_CLOSED", open ? "  " : "", move_words(e.from, e.to).c_str());
    }
    fprintf(out, "};\n");
    fprintf(out, "const int %s = (int)(sizeof %s / sizeof %s[0]);\n", size_name, name, name);
    return fflush(out) == 0 && !ferror(out);
}

// Writes a table source to a file through a temporary one, so that it is written whole or not at all.
static bool write_table_file(const char *path, const std::vector<BookEntry> &table,
                             const std::string &summary, const std::string &vetting, const char *name,
                             const char *size_name) {
    std::string temp = std::string(path) + ".tmp";
    FILE *out = fopen(temp.c_str(), "w");
    if (!out) {
        fprintf(stderr, "zornet-bookgen: cannot write %s\n", temp.c_str());
        return false;
    }
    bool written = write_table(out, table, summary, vetting, name, size_name);
    if (fclose(out) != 0 || !written || rename(temp.c_str(), path) != 0) {
        fprintf(stderr, "zornet-bookgen: cannot write %s\n", path);
        remove(temp.c_str());
        return false;
    }
    return true;
}

// Returns the table's facts: entries, keys, moves per key, classes.
static std::string describe(const std::vector<BookEntry> &table) {
    long keys = 0, per_key[5] = {0, 0, 0, 0, 0}, open = 0, mixed = 0;
    for (size_t i = 0; i < table.size();) {
        size_t j = i;
        bool has_open = false, has_closed = false;
        for (; j < table.size() && table[j].key == table[i].key; j++)
            (table[j].opening_class == OPN_OPEN ? has_open : has_closed) = true;
        keys++;
        per_key[std::min<size_t>(j - i, 4)]++;
        if (has_open && has_closed) mixed++;
        i = j;
    }
    for (const BookEntry &e : table)
        open += e.opening_class == OPN_OPEN;
    char text[300];
    snprintf(text, sizeof text,
             "%zu entries, %ld keys (%ld with one move, %ld two, %ld three, %ld four or more);\n"
             "%ld OPN_OPEN, %ld OPN_CLOSED; keys with both classes: %ld.",
             table.size(), keys, per_key[1], per_key[2], per_key[3], per_key[4], open,
             (long)table.size() - open, mixed);
    return text;
}

// ---- Main -----------------------------------------------------------------
// Reads a whole number argument within low..high; false when it is none.
static bool number_argument(const char *text, int low, int high, int *value) {
    char *end = nullptr;
    long v = text ? strtol(text, &end, 10) : 0;
    if (!text || *text == 0 || *end != 0 || v < low || v > high) return false;
    *value = (int)v;
    return true;
}

int main(int argc, char **argv) {
    VetSettings settings = {VET_ENGINE, nullptr, VET_DEPTH, 1};
    bool vet = true;
    const char *output = nullptr, *deep_output = "book/deep_book_table.cpp";
    int extend = 0;
    std::vector<const char *> inputs;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i], *next = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (strcmp(a, "--no-vet") == 0)
            vet = false;
        else if (strcmp(a, "-j") == 0)
            ok = number_argument(next, 1, MAX_JOBS, &settings.jobs), i++;
        else if (strcmp(a, "--depth") == 0)
            ok = number_argument(next, 1, 60, &settings.depth), i++;
        else if (strcmp(a, "--cache") == 0)
            ok = next != nullptr, settings.cache_path = next, i++;
        else if (strcmp(a, "--engine") == 0)
            ok = next != nullptr, settings.engine = next, i++;
        else if (strcmp(a, "-o") == 0)
            ok = next != nullptr, output = next, i++;
        else if (strcmp(a, "--extend") == 0)
            ok = number_argument(next, 1, 40, &extend), i++;
        else if (strcmp(a, "--deep-out") == 0)
            ok = next != nullptr, deep_output = next, i++;
        else if (a[0] == '-')
            ok = false;
        else
            inputs.push_back(a);
        if (!ok) {
            fprintf(stderr, "zornet-bookgen: bad argument %s\n%s", a, USAGE);
            return 2;
        }
    }
    if (inputs.empty()) {
        fprintf(stderr, "%s", USAGE);
        return 2;
    }
    // 1. The engine's own start-up, then every line.
    start_position();
    set_up_game("startpos");
    uint32_t start_key = hash_key;
    for (const char *path : inputs)
        if (!read_lines(path)) return 1;
    fprintf(stderr, "zornet-bookgen: %ld lines, %ld moves read, %ld did not read, %ld cannot be offered\n",
            lines_read, moves_read, moves_refused, moves_unoffered);
    fprintf(stderr, "zornet-bookgen: %zu candidate moves in %zu positions\n", candidates.size(),
            vet_list.size());
    // 2. Vetting.
    std::string vetting = "Not vetted (--no-vet).";
    if (vet) {
        long dropped = vet_candidates(settings, start_key);
        if (dropped < 0) return 1;
        fprintf(stderr, "zornet-bookgen: vetting at depth %d dropped %ld of %ld candidate moves\n",
                settings.depth, dropped, vetted_count(start_key));
        vetting = "Vetted: a move is kept when stockfish at depth " + std::to_string(settings.depth) +
                  " scores it within " + std::to_string(VET_MARGIN_CP) +
                  " centipawns of the best move\n(the start position excepted).";
    }
    // 3. The table: the start position's two moves, then the kept candidates in order.
    std::vector<BookEntry> table;
    for (const auto &entry : candidates) {
        const Candidate &c = entry.second;
        if (c.key == start_key) continue;
        if (!c.kept) continue;
        uint16_t cls = c.open_lines > c.closed_lines ? OPN_OPEN : OPN_CLOSED;
        table.push_back(BookEntry{c.key, (uint8_t)c.from, (uint8_t)c.to, cls});
    }
    auto after_start = std::lower_bound(table.begin(), table.end(), start_key,
                                        [](const BookEntry &e, uint32_t key) { return e.key < key; });
    size_t at = (size_t)(after_start - table.begin());
    table.insert(table.begin() + at,
                 BookEntry{start_key, (uint8_t)(CODE_D2D4 >> 8), (uint8_t)CODE_D2D4, OPN_CLOSED});
    table.insert(table.begin() + at + 1,
                 BookEntry{start_key, (uint8_t)(CODE_E2E4 >> 8), (uint8_t)CODE_E2E4, OPN_OPEN});
    std::string summary = describe(table);
    fprintf(stderr, "zornet-bookgen: %s\n", summary.c_str()); // two lines
                                                              // 4. Written whole or not at all.
    if (!output) {
        if (!write_table(stdout, table, summary, vetting, "book_table", "book_size")) return 1;
    } else if (!write_table_file(output, table, summary, vetting, "book_table", "book_size")) {
        return 1;
    }
    // 5. The extension, for the strong profile: the lines' continuations in a table of their own.
    if (extend == 0) return 0;
    if (!vet) {
        fprintf(stderr, "zornet-bookgen: --extend needs the vetting engine\n");
        return 2;
    }
    if (!extend_lines(settings, extend)) return 1;
    std::vector<BookEntry> deep;
    for (const auto &entry : deep_candidates) {
        const Candidate &c = entry.second;
        uint16_t cls = c.open_lines > c.closed_lines ? OPN_OPEN : OPN_CLOSED;
        deep.push_back(BookEntry{c.key, (uint8_t)c.from, (uint8_t)c.to, cls});
    }
    std::string deep_summary = describe(deep);
    fprintf(stderr, "zornet-bookgen: extension: %s\n", deep_summary.c_str());
    std::string note =
        "The lines of book_table extended by up to " + std::to_string(extend) +
        " plies of the moves stockfish at depth " + std::to_string(settings.depth) +
        " chooses,\nas long as the position is no position of book_table (the strong profile's book).";
    return write_table_file(deep_output, deep, deep_summary, note, "deep_book_table", "deep_book_size") ? 0
                                                                                                        : 1;
}
