// Square, piece and move writers.
#include "notation/notation.h"

#include <cstring>

#include "common/codes.h"
#include "common/ports.h"
#include "position/board.h"

int square_of(char letter, char digit) {
    int upper = letter >= 'a' && letter <= 'z' ? letter - 0x20 : letter;
    // Letters past h would wrap into the next row ('K2' onto a1), so they name the border instead.
    if (upper < 'A' || upper > 'H' || digit < '1' || digit > '8') return OFF_BOARD_SQUARE;
    return square_at(upper - 'A' + 1, digit - '0');
}

const char *square_text(int sq) {
    static char text[SQUARE_TEXT_SIZE];
    text[0] = (char)(sq % 10 + 0x60);
    text[1] = (char)('1' + (100 - sq) / 10);
    text[2] = 0;
    return text;
}

char *square_pair_text(int from, int to, char *text) {
    memcpy(text, square_text(from), 2);
    text[2] = '-';
    memcpy(text + 3, square_text(to), 2);
    text[5] = 0;
    return text;
}

char piece_letter(int code) {
    char c;
    switch (code & TYPE_MASK) {
    case KNIGHT:
        c = 'n';
        break;
    case BISHOP:
        c = 'b';
        break;
    case ROOK:
        c = 'r';
        break;
    case QUEEN:
        c = 'q';
        break;
    case PAWN:
        c = 'p';
        break;
    case KING:
        c = 'k';
        break;
    case 0:
        return ' ';
    default:
        c = '?';
        break;
    }
    if ((code & WHITE) && c != '?') c = (char)(c - 0x20);
    return c;
}

const char *diagram_row(const int *squares, int rank) {
    static char line[DIAGRAM_ROW_SIZE];
    int n = 0;
    line[n++] = ':';
    for (int file = 1; file <= 8; file++) {
        char c = piece_letter(squares[square_at(file, rank)]);
        if (c == ' ' && (rank + file) % 2 == 0) c = ':'; // the dark squares
        line[n++] = c;
        line[n++] = ':';
    }
    line[n++] = '\n';
    line[n] = 0;
    return line;
}

// Appends text to the move buffer without passing its end.
static void append(char *buffer, const char *text) {
    size_t len = strlen(buffer);
    size_t room = MOVE_TEXT_SIZE - 1 - len;
    size_t n = strlen(text);
    if (n > room) n = room;
    memcpy(buffer + len, text, n);
    buffer[len + n] = 0;
}

// Appends one character to the move buffer.
static void append_char(char *buffer, char c) {
    char one[2] = {c, 0};
    append(buffer, one);
}

// Appends the end mark: mate, stalemate or draw, check, or a blank.
static void append_mark(char *buffer, uint32_t flags) {
    if ((flags & MF_FINAL) && !(search_flags & SF_SEARCHING))
        append_char(buffer, (flags & MF_CHECK) && !(flags & MF_REPEAT) ? '#' : '=');
    else
        append_char(buffer, flags & MF_CHECK ? '+' : ' ');
}

char promotion_letter(uint32_t flags) {
    switch (flags & MF_PROMO) {
    case MF_PROMO_N:
        return 'N';
    case MF_PROMO_B:
        return 'B';
    case MF_PROMO_R:
        return 'R';
    case MF_PROMO_Q:
        return 'Q';
    default:
        return 0;
    }
}

const char *coordinate_text(uint32_t code) {
    static char text[MOVE_TEXT_SIZE];
    memcpy(text, square_text(code_from(code)), 2);
    memcpy(text + 2, square_text(code_to(code)), 2);
    char promoted = promotion_letter(code_promotion(code));
    text[4] = promoted ? (char)(promoted - 'A' + 'a') : 0;
    text[5] = 0;
    return text;
}

const char *move_text(const MoveRecord *rec, int long_form) {
    static char text[MOVE_TEXT_SIZE];
    memset(text, 0, sizeof text);
    // No record, or no move.
    if (!rec) {
        append(text, "   ***");
        return text;
    }
    if (rec->flags & MF_NONE) {
        append(text, "   ...");
        return text;
    }
    // Castling.
    if (rec->flags & MF_CASTLE) {
        bool king_side = rec->from < rec->to;
        if (long_form)
            append(text, king_side ? "   O-O" : " O-O-O");
        else
            append(text, king_side ? "O-O" : "O-O-O");
        append_mark(text, rec->flags);
        return text;
    }
    // The piece as it stood when it made this move: a pawn on the move that promoted it and on
    // every move before (made at plies below promoted_at).  A piece added by a set-up beyond
    // the normal set sits in a pawn's record with promoted_at the set-up's ply, but was never
    // a pawn: each of its moves is made at that ply or later and carries no promotion.
    int code = 0;
    if (rec->piece < PIECE_RECORDS && piece_table[rec->piece]) {
        const PieceRecord *p = piece_table[rec->piece];
        code = p->code;
        if (p->code != p->home_code && ((rec->flags & MF_PROMO) || game_ply < p->promoted_at))
            code = p->home_code;
    }
    bool pawn = (code & TYPE_MASK) == PAWN;
    char letter = piece_letter(code | WHITE);
    char from[SQUARE_TEXT_SIZE], to[SQUARE_TEXT_SIZE];
    memcpy(from, square_text(rec->from), sizeof from);
    memcpy(to, square_text(rec->to), sizeof to);
    if (long_form) {
        append_char(text, pawn ? ' ' : letter);
        append(text, from);
        append_char(text, rec->captured ? 'x' : '-');
        append(text, to);
    } else if (pawn) {
        if (rec->captured) {
            append_char(text, from[0]);
            append_char(text, 'x');
        }
        append(text, to);
    } else {
        append_char(text, letter);
        if (rec->flags & MF_FILE) append_char(text, from[0]);
        if (rec->flags & MF_RANK) append_char(text, from[1]);
        if (rec->captured) append_char(text, 'x');
        append(text, to);
    }
    // Promotion and en-passant suffixes, for pawns only.
    if (pawn) {
        if (char promoted = promotion_letter(rec->flags)) {
            if (!long_form) append_char(text, '=');
            append_char(text, promoted);
        } else if ((rec->flags & MF_SPECIAL) == MF_EN_PASSANT) {
            append(text, long_form ? "e" : "ep");
        }
    }
    // The mark.
    append_mark(text, rec->flags);
    return text;
}
