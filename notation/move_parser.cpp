// The move reader: castling words, coordinate moves and algebraic notation.
#include "common/codes.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/movegen.h"

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <strings.h>

// find_game_move's wildcard for any from-square, and the mark of an ambiguous word.
constexpr int ANY_NONZERO_SQUARE = 254;
constexpr int AMBIGUOUS_SQUARE = 999;

char move_word[MOVE_WORD_SIZE];

int promotion_suffix(const char *text) {
    if (!text) return 0;
    bool equals = *text == '=';
    if (equals) text++;
    switch (toupper((unsigned char)*text)) {
    case 'N':
        return MF_PROMO_N;
    case 'B':
        return MF_PROMO_B;
    case 'R':
        return MF_PROMO_R;
    case 'Q':
        return MF_PROMO_Q;
    case 'E':
        return equals ? 0 : MF_EN_PASSANT;
    default:
        return 0;
    }
}

int pure_coordinate_move(const char *word) {
    size_t length = strlen(word);
    if (length != 4 && length != 5) return 0;
    if (word[0] < 'a' || word[0] > 'h' || word[1] < '1' || word[1] > '8') return 0;
    if (word[2] < 'a' || word[2] > 'h' || word[3] < '1' || word[3] > '8') return 0;
    int from = square_of(word[0], word[1]), to = square_of(word[2], word[3]);
    int promotion = 0;
    if (length == 5) {
        promotion = promotion_suffix(word + 4);
        if (!(promotion & MF_PROMO)) return 0;
    }
    int slot = find_game_move(from, to, (uint32_t)promotion);
    // A promotion without its piece becomes a queen.
    if (slot && !promotion && (move_stack[slot]->flags & MF_PROMO))
        slot = find_game_move(from, to, MF_PROMO_Q);
    return slot;
}

int letter_piece(int c, int with_colour) {
    int code;
    switch (c) {
    case 'K':
        code = WHITE | KING;
        break;
    case 'Q':
        code = WHITE | QUEEN;
        break;
    case 'R':
        code = WHITE | ROOK;
        break;
    case 'B':
        code = WHITE | BISHOP;
        break;
    case 'N':
        code = WHITE | KNIGHT;
        break;
    case 'P':
        code = WHITE | PAWN;
        break;
    case 'k':
        code = BLACK | KING;
        break;
    case 'q':
        code = BLACK | QUEEN;
        break;
    case 'r':
        code = BLACK | ROOK;
        break;
    case 'b':
        code = BLACK | BISHOP;
        break;
    case 'n':
        code = BLACK | KNIGHT;
        break;
    case 'p':
        code = BLACK | PAWN;
        break;
    default:
        return 0;
    }
    return with_colour ? code : code & 0x3F;
}

// Tells whether a byte is an ASCII letter or digit (bytes above 0x7F are neither).
static bool is_letter(char c) { return isalpha((unsigned char)c) != 0; }
static bool is_digit(char c) { return isdigit((unsigned char)c) != 0; }

// Tells whether a text holds only the marks a mover may add after a move: check, mate, the
// draw mark of the long form, and annotation glyphs.
static bool only_marks(const char *text) { return strspn(text, "+#=!?") == strlen(text); }

// Replaces a castling word by the king's coordinate move; queen side is tested first.  Only
// marks may follow the castling word: 'OOPS' is no move.
static void castling_word(char *word) {
    static const char *const queen_side[] = {"O-O-O", "OOO", "0-0-0", "000"};
    static const char *const king_side[] = {"O-O", "OO", "0-0", "00"};
    const SideRecord *mover = turn_side ? turn_side : side_to_move;
    bool white = !mover || mover->colour == WHITE;
    for (const char *prefix : queen_side)
        if (strncasecmp(word, prefix, strlen(prefix)) == 0) {
            if (only_marks(word + strlen(prefix))) strcpy(word, white ? "E1-C1" : "E8-C8");
            return;
        }
    for (const char *prefix : king_side)
        if (strncasecmp(word, prefix, strlen(prefix)) == 0) {
            if (only_marks(word + strlen(prefix))) strcpy(word, white ? "E1-G1" : "E8-G8");
            return;
        }
}

// Returns the type of the piece a ply-0 move moves, as it stands in the game position.  During a
// search the records have moved on (a pawn may have promoted deep in the tree), so the type is
// read from the snapshot the main loop took of the game position.
static int game_piece_type(const MoveRecord *m) {
    if (search_flags & SF_SEARCHING) return display_board[m->from] & TYPE_MASK;
    return piece_table[m->piece]->code & TYPE_MASK;
}

// Tells whether the text after a move's to-square belongs to the move in slot: its promotion
// piece ('=Q', 'q'), the en-passant mark of an en-passant capture ('e', 'ep', 'e.p.'), then marks.
static bool suffix_fits(const char *text, int slot) {
    uint32_t flags = move_stack[slot]->flags;
    if (flags & MF_PROMO) {
        const char *p = *text == '=' ? text + 1 : text;
        if (*p && toupper((unsigned char)*p) == promotion_letter(flags)) text = p + 1;
    } else if ((flags & MF_SPECIAL) == MF_EN_PASSANT) {
        for (const char *mark : {"e.p.", "ep", "e"})
            if (strncmp(text, mark, strlen(mark)) == 0) {
                text += strlen(mark);
                break;
            }
    }
    return only_marks(text);
}

// Reads 'e2-e4', 'Ng1xf3', 'e7-e8Q': a separator between two squares, at most the mover's
// piece letter before them and the move's own suffix after them.
static int coordinate_move(const char *word) {
    int len = (int)strlen(word);
    for (int i = 2; i < len; i++) {
        char c = word[i];
        if (c != '-' && c != 'x' && c != 'X') continue;
        if (!is_letter(word[i - 2]) || !is_digit(word[i - 1])) continue;
        if (!is_letter(word[i + 1]) || !is_digit(word[i + 2])) continue;
        if (i > 3) continue; // more than a piece letter before the from-square
        int from = square_of(word[i - 2], word[i - 1]);
        int to = square_of(word[i + 1], word[i + 2]);
        int slot = find_game_move(from, to, promotion_suffix(word + i + 3));
        if (!slot || !suffix_fits(word + i + 3, slot)) continue;
        if (i == 3 && letter_piece(toupper((unsigned char)word[0]), 0) != game_piece_type(move_stack[slot]))
            continue;
        return slot;
    }
    return 0;
}

// Reads standard algebraic notation: "e4", 'Nbd7', 'N1f3', 'exd8=Q', 'exd6ep'.  The word is
// read whole: every character belongs to the move, so 'd5h8' or 'd5zz' names no move.
static int algebraic_move(const char *word) {
    int last = (int)strlen(word) - 1;
    for (int p = last; p >= 1; p--) {
        if (!is_digit(word[p]) || !is_letter(word[p - 1])) continue;
        // Some legal move must end on the square.
        int to = square_of(word[p - 1], word[p]);
        if (find_game_move(ANY_NONZERO_SQUARE, to, 0) == 0) continue;
        // Promotion, one qualifier, the piece letter.
        int flags = promotion_suffix(word + p + 1);
        int file = 0, row = 0, type = PAWN;
        int k = p - 2;
        if (k >= 0 && toupper((unsigned char)word[k]) == 'X') k = p - 3;
        if (k >= 0) {
            if (islower((unsigned char)word[k])) {
                file = word[k] - 0x60;
                k--;
            } else if (is_digit(word[k])) {
                row = 0x3A - word[k];
                k--;
                // A whole from-square after a piece letter ('Nb1d2'); a bare 'e2e4' stays refused.
                if (k >= 1 && islower((unsigned char)word[k]) && isupper((unsigned char)word[k - 1])) {
                    file = word[k] - 0x60;
                    k--;
                }
            }
        }
        // At most the piece letter is left before them: anything else is no part of a move.
        if (k >= 0) {
            if (!is_letter(word[k])) continue;
            type = letter_piece(word[k], 0);
            if (--k >= 0) continue;
        }
        // Every legal move that fits; a second one makes the word ambiguous.
        int from = 0;
        for (int slot = 1; slot <= ply_count[0]; slot++) {
            const MoveRecord *m = move_stack[slot];
            if ((m->flags & MF_NONE) || m->to != to || m->piece >= PIECE_RECORDS) continue;
            if (game_piece_type(m) != type) continue;
            if (flags && !(m->flags & (uint32_t)flags)) continue;
            if (file && m->from % 10 != file) continue;
            if (row && m->from / 10 != row) continue;
            if (from == 0)
                from = m->from;
            else if (!((m->flags & MF_PROMO) && flags == 0))
                from = AMBIGUOUS_SQUARE;
        }
        // The move itself, with its promotion.
        if (from != 0 && from != AMBIGUOUS_SQUARE) {
            int slot = find_game_move(from, to, flags);
            if (slot && suffix_fits(word + p + 1, slot)) return slot;
        }
    }
    return 0;
}

int parse_move(const char *word) {
    // A word that does not fit the buffer names no move.
    if (!word || strlen(word) >= MOVE_WORD_SIZE) return 0;
    // Blanks around the word are no part of it.
    while (isspace((unsigned char)*word))
        word++;
    memmove(move_word, word, strlen(word) + 1);
    size_t length = strlen(move_word);
    while (length > 0 && isspace((unsigned char)move_word[length - 1]))
        move_word[--length] = 0;
    // Castling words become the king's move.
    castling_word(move_word);
    // Coordinate form.
    int slot = coordinate_move(move_word);
    if (slot) return slot;
    // Algebraic form.
    if (strlen(move_word) <= 1) return 0;
    return algebraic_move(move_word);
}
