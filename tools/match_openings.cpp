// The openings file: FENs and move lists, each made a start position the referee accepts.
#include "tools/match_openings.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// Turns an openings file into FEN strings, kept in a fixed array whose first opening_count entries
// are valid. read_openings cleans each line and hands it to read_opening, which sets the position
// up on the referee's board, or plays the moves there, and reads the board back as a FEN. That
// board is shared state, so start_rules runs before the first position and each opening replaces
// the one before. One refused line fails the whole file.
char opening_fens[MAX_OPENINGS][FEN_TEXT_SIZE];
int opening_count = 0;

// Tells whether a word is a move number ("12.", "12...") or a result, which a move list may hold.
static bool is_move_list_mark(const char *word) {
    if (strcmp(word, "1-0") == 0 || strcmp(word, "0-1") == 0 || strcmp(word, "1/2-1/2") == 0 ||
        strcmp(word, "*") == 0)
        return true;
    const char *p = word;
    while (isdigit((unsigned char)*p))
        p++;
    // Needs at least one digit and then a dot: "12" and "..." both stop here, while "12.e4" fails
    // at the last test because text follows the dots.
    if (p == word || *p != '.') return false;
    while (*p == '.')
        p++;
    return *p == 0;
}

// Plays a move list from the start on the referee's board; nullptr, or why it is refused.
static const char *play_move_list(const char *text) {
    // Static, so the returned reason outlives the call; the next illegal move overwrites it.
    static char why[256];
    set_up_start("startpos");
    char words[OPENING_LINE_SIZE];
    snprintf(words, sizeof words, "%s", text);
    char *save = nullptr;
    for (char *w = strtok_r(words, " \t", &save); w; w = strtok_r(nullptr, " \t", &save)) {
        // "1.e4" carries its number in front of the move.
        char *move = w;
        while (isdigit((unsigned char)*move))
            move++;
        // "12.Nf3" becomes "Nf3", and "12." becomes empty and is skipped below. "1-0" has a digit
        // but no dot, so the whole word is restored for is_move_list_mark to recognise.
        if (move > w && *move == '.') {
            while (*move == '.')
                move++;
        } else {
            move = w;
        }
        if (!*move || is_move_list_mark(move)) continue;
        int slot = find_engine_move(move);
        if (!slot) {
            snprintf(why, sizeof why, "\"%.40s\" is not a legal move in %.127s", move, position_fen());
            return why;
        }
        play_game_move(slot);
        int result;
        if (rules_end(&result) != END_NONE) return "the moves end the game";
    }
    return nullptr;
}

const char *read_opening(const char *text, char *fen, int size) {
    while (isspace((unsigned char)*text))
        text++;
    if (!*text) return "it is empty";
    if (strcmp(text, "startpos") == 0) {
        snprintf(fen, size, "startpos");
        return nullptr;
    }
    // A FEN's first word is the placement, with its ranks between slashes.
    size_t first = strcspn(text, " \t");
    if (memchr(text, '/', first)) {
        if (strlen(text) >= (size_t)FEN_TEXT_SIZE) return "the FEN is too long";
        if (const char *why = set_up_start(text)) return why;
    } else if (const char *why = play_move_list(text)) {
        return why;
    }
    // Catches a FEN that is already mate or stalemate, which set_up_start may accept; a move list
    // has been tested after each move.
    if (legal_move_count() == 0) return "the side to move has no move";
    snprintf(fen, size, "%s", position_fen());
    return nullptr;
}

bool read_openings(const char *path) {
    start_rules();
    FILE *f = fopen(path, "re");
    if (!f) {
        fprintf(stderr, "zornet-match: cannot read the openings file %s\n", path);
        return false;
    }
    opening_count = 0;
    // With two spare bytes fgets can return one character more than the limit, so an overlong line
    // is noticed instead of being read as two openings.
    char line[OPENING_LINE_SIZE + 2];
    bool ok = true;
    for (int number = 1; ok && fgets(line, sizeof line, f); number++) {
        size_t n = strlen(line);
        if (n > OPENING_LINE_SIZE) {
            fprintf(stderr, "zornet-match: %s line %d is too long\n", path, number);
            ok = false;
            break;
        }
        // Cutting at ";" before trimming makes a line that holds only such a comment empty, so it
        // is skipped.
        line[strcspn(line, ";\r\n")] = 0;
        char *p = line;
        while (isspace((unsigned char)*p))
            p++;
        n = strlen(p);
        while (n > 0 && isspace((unsigned char)p[n - 1]))
            p[--n] = 0;
        if (n == 0 || *p == '#') continue;
        // Tested before read_opening is given the slot, so nothing is written past the array.
        if (opening_count == MAX_OPENINGS) {
            fprintf(stderr, "zornet-match: %s holds more than %d openings\n", path, MAX_OPENINGS);
            ok = false;
        } else if (const char *why = read_opening(p, opening_fens[opening_count], FEN_TEXT_SIZE)) {
            fprintf(stderr, "zornet-match: %s line %d refused: %s\n", path, number, why);
            ok = false;
        } else {
            opening_count++;
        }
    }
    fclose(f);
    if (ok && opening_count == 0) {
        fprintf(stderr, "zornet-match: %s holds no opening\n", path);
        ok = false;
    }
    return ok;
}
