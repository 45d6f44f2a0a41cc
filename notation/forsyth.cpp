// Forsyth / FEN position set-up and placement text.
#include "notation/forsyth.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/codes.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/start_up.h"
#include "search/clock.h"
#include "search/search_state.h"

// A run of empty squares longer than this already leaves the board.
constexpr int MAX_RUN = 1000;
constexpr int FORSYTH_BUFFER = 80;

// The square of the pawn whose double step an en-passant field names (0: none).
static int en_passant_to = 0;

int parse_forsyth(const char *text) {
    // An empty board; the square is base + file.
    int colour = WHITE;
    new_position(CMD_CLEAR);
    if (!text) return colour;
    const char *p = text;
    int file = 1, base = 20;
    bool all_placed = true;
    // The placement.
    while (*p && !isspace((unsigned char)*p)) {
        if (isdigit((unsigned char)*p)) {
            int v = 0;
            while (isdigit((unsigned char)*p)) {
                if (v < MAX_RUN) v = v * 10 + (*p - '0');
                p++;
            }
            base += (v / 8) * 10;
            file += v % 8;
        }
        if (file > 8) {
            int k = (file - 1) / 8;
            base += 10 * k;
            file -= 8 * k;
        }
        if (!*p || isspace((unsigned char)*p)) break;
        int code = letter_piece(*p++, 1);
        if (code) {
            if (!put_piece(code, base + file)) all_placed = false;
            file += 1;
        }
        // Past the board nothing more can be placed; the rest is skipped.
        if (base > 100) base = 100;
    }
    // The side field.
    while (*p && isspace((unsigned char)*p))
        p++;
    for (; *p && !isspace((unsigned char)*p); p++) {
        if (*p == '+' || *p == 'W' || *p == 'w')
            colour = WHITE;
        else if (*p == '-' || *p == 'B' || *p == 'b')
            colour = BLACK;
    }
    return all_placed ? colour : 0;
}

// Returns the start of the next blank-separated field after the current one, or nullptr.
static const char *next_field(const char *p) {
    while (*p && !isspace((unsigned char)*p))
        p++;
    while (*p && isspace((unsigned char)*p))
        p++;
    return *p ? p : nullptr;
}

// Marks an unmoved rook of the colour on the square as moved: that wing cannot castle.
static void mark_rook_moved(int sq, int colour) {
    if (board[sq] != (colour | ROOK)) return;
    int n = board_index[sq];
    piece_table[n]->moves_made = 1;
    side_of(n)->moved |= piece_bit(n);
}

void read_fen_fields(const char *text, int colour) {
    en_passant_to = 0;
    set_up_passant_pawn = 0; // a new set-up forgets the last one's en-passant square
    if (!text) return;
    while (*text && isspace((unsigned char)*text))
        text++;
    const char *side = *text ? next_field(text) : nullptr;
    const char *castling = side ? next_field(side) : nullptr;
    if (!castling) return;
    size_t length = strcspn(castling, " \t\r\n");
    if (length == 0 || strspn(castling, "KQkq-") < length) return; // no castling field
    // Each right the field lacks: that rook counts as moved.
    auto has = [&](char right) { return memchr(castling, right, length) != nullptr; };
    if (!has('K')) mark_rook_moved(square_at(8, 1), WHITE);
    if (!has('Q')) mark_rook_moved(square_at(1, 1), WHITE);
    if (!has('k')) mark_rook_moved(square_at(8, 8), BLACK);
    if (!has('q')) mark_rook_moved(square_at(1, 8), BLACK);
    set_up_rights = unmoved_castling_rights();
    // The en-passant square: behind a pawn of the side that just moved, with its path empty.
    const char *passant = next_field(castling);
    if (!passant || passant[0] < 'a' || passant[0] > 'h' || !passant[1]) return;
    int file = passant[0] - 'a' + 1, rank = passant[1] - '0';
    int mover = colour == WHITE ? BLACK : WHITE;
    if ((mover == WHITE && rank != 3) || (mover == BLACK && rank != 6)) return;
    int step = mover == WHITE ? 1 : -1; // ranks towards the pawn
    int over = square_at(file, rank), to = square_at(file, rank + step), from = square_at(file, rank - step);
    if (board[over] != 0 || board[from] != 0 || board[to] != (mover | PAWN)) return;
    en_passant_to = to;
}

void set_up_en_passant() {
    if (!en_passant_to) return;
    int to = en_passant_to;
    en_passant_to = 0;
    // The side pointers may still be the game's before the set-up: the set-up's ply decides.
    set_sides();
    // The pawn must still stand there, and its side must have just moved.
    int n = board_index[to];
    if (n < 1 || n > 32 || (board[to] & TYPE_MASK) != PAWN || side_of(n) == side_to_move) return;
    set_up_passant_pawn = to;
    set_up_passant_key = hash_key;
    set_up_passant_ply = game_ply;
}

int set_up_from_fen(const char *text, bool fields) {
    // The board is rebuilt from nothing, which stops the clocks: a refused text puts them back.
    save_position();
    long clocks[3] = {side_clock_ms[0], side_clock_ms[1], side_clock_ms[2]};
    int running = running_clock, depth = easy_depth;
    long start = clock_start_ms;
    int colour = parse_forsyth(text);
    if (colour != 0 && kings_are_legal(colour)) {
        read_fen_fields(fields ? text : nullptr, colour);
        return colour == BLACK ? CMD_SKIP : CMD_POSITION;
    }
    read_fen_fields(nullptr, colour);
    restore_position();
    for (int i = 0; i < 3; i++)
        side_clock_ms[i] = clocks[i];
    running_clock = running;
    clock_start_ms = start;
    easy_depth = depth;
    return 0;
}

const char *forsyth_text(const int *squares, int fen) {
    static char text[FORSYTH_BUFFER];
    int len = 0, run = 0;
    text[0] = 0;
    for (int rank = 8; rank >= 1; rank--) {
        for (int file = 1; file <= 8; file++) {
            char c = piece_letter(squares[square_at(file, rank)]);
            if (c == ' ') {
                run++;
                continue;
            }
            if (run > 0) len += snprintf(text + len, sizeof text - len, "%d", run);
            run = 0;
            if (len < FORSYTH_BUFFER - 1) text[len++] = c, text[len] = 0;
        }
        if (fen) {
            if (run > 0) len += snprintf(text + len, sizeof text - len, "%d", run);
            run = 0;
            if (rank > 1 && len < FORSYTH_BUFFER - 1) text[len++] = '/', text[len] = 0;
        }
    }
    if (fen) snprintf(text + len, sizeof text - len, " w");
    return text;
}

int set_up_game(const char *text) {
    ply = root_ply = 0;
    list_base = 0;
    int colour = WHITE;
    if (strcmp(text, "startpos") == 0)
        new_position(CMD_NEW_GAME);
    else
        colour = parse_forsyth(text);
    set_sides();
    redo_limit = 0;
    generate_moves(SELECT_ALL, 1);
    if (colour == BLACK) {
        // The side to move is no part of the board: white passes with a null move.
        start_list();
        play_move(finish_list());
        set_sides();
        generate_moves(SELECT_ALL, 1);
    }
    return colour;
}
