// The referee's view of a game on the engine's own position and generator.
#include "tests/referee/referee_rules.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/codes.h"
#include "common/log.h"
#include "notation/forsyth.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/movegen.h"
#include "position/start_up.h"

// Keeps one chess game on the engine's global board: it reads and checks a start position, turns
// moves into text and back, plays them and decides when the game has ended. set_up_start has to
// succeed first, because it fills the board, the legal move list and the counters below. After
// that play_game_move plays a slot of the current list, generates the next list and records a key
// for the repetition count. The functions that write, find or judge moves read that same list, so
// a slot number holds only until the next move is played.
PositionKey position_keys[REFEREE_MAX_PLIES + 1];
int position_key_count = 0;
int halfmove_clock = 0;
int start_fullmove = 1;
int start_colour = WHITE;
int game_plies = 0;

// Mailbox square of index i (0..63, a8 first).
static int square_at(int i) { return 21 + i % 8 + 10 * (i / 8); }
// Index 0..63 of a playing square.
static int index_of(int sq) { return (sq / 10 - 2) * 8 + sq % 10 - 1; }
// The mailbox has ten squares to a row, with a8 at 21 and h1 at 98. So e4 is 65, which gives file
// 5 and rank 10 - 6 = 4.
static int file_of(int sq) { return sq % 10; }      // 1..8 for a..h
static int rank_of(int sq) { return 10 - sq / 10; } // 1..8
// Tells whether a playing square is a light one (a8 is light).
static bool light_square(int sq) { return (file_of(sq) + rank_of(sq)) % 2 == 1; }

// The type of the piece a move moves, before it is played.
static int mover_type(const MoveRecord *m) { return piece_table[m->piece]->code & TYPE_MASK; }

// Runs its body once; set_up_start calls it each time, so callers need not order it themselves.
void start_rules() {
    static bool started = false;
    if (started) return;
    started = true;
    // The core's only output routes are the log (never opened here) and the
    // console writers, which nothing the referee calls reaches.
    log_file = nullptr;
    start_position();
    search_flags = 0;
    engine_side = 0;
    game_flags &= ~(GF_BOOK | GF_POST);
}

// ---- FEN reading ----------------------------------------------------------

// Returns the piece code of a FEN letter, 0 for anything else.
static int fen_piece(char c) {
    // Anything that is not an upper-case letter counts as black here, which does no harm because
    // the default case returns 0 without using the colour.
    int colour = isupper((unsigned char)c) ? WHITE : BLACK;
    switch (tolower((unsigned char)c)) {
    case 'p':
        return colour | PAWN;
    case 'n':
        return colour | KNIGHT;
    case 'b':
        return colour | BISHOP;
    case 'r':
        return colour | ROOK;
    case 'q':
        return colour | QUEEN;
    case 'k':
        return colour | KING;
    default:
        return 0;
    }
}

// Reads the next blank-separated field into buffer; false when none is left.
static bool next_field(const char *&p, char *buffer, int size) {
    while (*p && isspace((unsigned char)*p))
        p++;
    if (!*p) return false;
    int n = 0;
    while (*p && !isspace((unsigned char)*p)) {
        // A field too long for the buffer is cut but consumed to its end, so the next call begins
        // at the next field and not in the middle of this one.
        if (n < size - 1) buffer[n++] = *p;
        p++;
    }
    buffer[n] = 0;
    return true;
}

// Reads a whole non-negative decimal field; false for anything else.
static bool read_count(const char *text, int limit, int *value) {
    if (!*text) return false;
    long v = 0;
    for (const char *p = text; *p; p++) {
        if (!isdigit((unsigned char)*p)) return false;
        v = v * 10 + (*p - '0');
        // Checking after every digit stops the sum from growing far past the limit, so a long run
        // of digits cannot overflow it. A sign or any other character fails the digit test, and
        // value is written only on success.
        if (v > limit) return false;
    }
    *value = (int)v;
    return true;
}

// Reads the placement field into the squares; an error text or nullptr.
static const char *read_placement(const char *text, int *squares) {
    int i = 0, rank_squares = 0, ranks = 1;
    for (const char *p = text; *p; p++) {
        if (*p == '/') {
            if (rank_squares != 8) return "a rank of the placement does not hold 8 squares";
            rank_squares = 0;
            ranks++;
            continue;
        }
        if (*p >= '1' && *p <= '8') {
            int run = *p - '0';
            // A digit stands for that many empty squares, so "4P3" counts 4 + 1 + 3 = 8 and fills
            // the rank.
            if (rank_squares + run > 8) return "a rank of the placement holds more than 8 squares";
            for (int k = 0; k < run; k++)
                squares[i++] = 0;
            rank_squares += run;
            continue;
        }
        int code = fen_piece(*p);
        if (!code) return "the placement holds a character that is no piece";
        if (rank_squares == 8) return "a rank of the placement holds more than 8 squares";
        squares[i++] = code;
        rank_squares++;
    }
    if (ranks != 8 || rank_squares != 8) return "the placement does not hold 8 ranks of 8 squares";
    return nullptr;
}

// Reads the castling field; an error text or nullptr.
static const char *read_castling(const char *text, int *rights) {
    *rights = 0;
    if (strcmp(text, "-") == 0) return nullptr;
    for (const char *p = text; *p; p++) {
        int bit = *p == 'K'   ? CASTLE_WHITE_KING
                  : *p == 'Q' ? CASTLE_WHITE_QUEEN
                  : *p == 'k' ? CASTLE_BLACK_KING
                  : *p == 'q' ? CASTLE_BLACK_QUEEN
                              : 0;
        // The second half of the test refuses a repeated letter: in "KK" the bit is already set
        // when the second one is read.
        if (!bit || (*rights & bit)) return "the castling field is not a set of KQkq";
        *rights |= bit;
    }
    return nullptr;
}

// Tells whether the squares hold a king and a rook on their home squares for a right.
static bool right_fits(const int *squares, int bit) {
    // Works on an array of 64 squares and not on the board, so read_fen can use it before anything
    // is set up and home_square_rights can use it on a copy of the board.
    int king = bit & (CASTLE_WHITE_KING | CASTLE_WHITE_QUEEN) ? SQ_E1 : SQ_E8;
    int colour = king == SQ_E1 ? WHITE : BLACK;
    int corner = bit == CASTLE_WHITE_KING    ? SQ_H1
                 : bit == CASTLE_WHITE_QUEEN ? SQ_A1
                 : bit == CASTLE_BLACK_KING  ? SQ_H8
                                             : SQ_A8;
    return squares[index_of(king)] == (colour | KING) && squares[index_of(corner)] == (colour | ROOK);
}

// Checks the en-passant square against the placement; an error text or nullptr.
static const char *check_en_passant(const StartPosition *s) {
    int ep = s->en_passant;
    // White to move: black's pawn passed over a square of rank 6, and the other way round.
    int wanted_rank = s->colour == WHITE ? 6 : 3;
    // This test comes first because it also keeps ep + dir and ep - dir on the board for the
    // lookups below. With white to move and e6 (45), the pawn must stand on e5 (55), and e7 (35)
    // must be empty.
    if (rank_of(ep) != wanted_rank) return "the en-passant square is not on the rank a double step passes";
    int dir = s->colour == WHITE ? 10 : -10; // from the passed square toward the pawn
    int pawn = (s->colour == WHITE ? BLACK : WHITE) | PAWN;
    if (s->squares[index_of(ep + dir)] != pawn) return "no pawn stands beyond the en-passant square";
    if (s->squares[index_of(ep)] || s->squares[index_of(ep - dir)])
        return "the en-passant square or the pawn's start square is not empty";
    return nullptr;
}

// Returns nullptr when the position is accepted, else the reason it is not. Nothing on the
// engine's board changes here; only s is written, and after an error it may be partly filled.
const char *read_fen(const char *text, StartPosition *s) {
    // Zero is the default for the castling rights, the en-passant square and the halfmove clock,
    // so fields the text leaves out need no further work.
    memset(s, 0, sizeof *s);
    s->colour = WHITE;
    s->fullmove = 1;
    if (strcmp(text, "startpos") == 0) text = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char *p = text;
    char field[FEN_TEXT_SIZE];
    // 1. Placement and side to move are needed; the other fields default to "- - 0 1".
    if (!next_field(p, field, sizeof field)) return "the FEN is empty";
    if (const char *why = read_placement(field, s->squares)) return why;
    if (!next_field(p, field, sizeof field)) return "the FEN has no side to move";
    if (strcmp(field, "w") == 0)
        s->colour = WHITE;
    else if (strcmp(field, "b") == 0)
        s->colour = BLACK;
    else
        return "the side to move is neither w nor b";
    if (next_field(p, field, sizeof field)) {
        if (const char *why = read_castling(field, &s->castling)) return why;
        // Each call to next_field moves p on, even when the field turns out to be "-". When the
        // text has run out, it returns false here and in the tests below, and the defaults stay.
        if (next_field(p, field, sizeof field) && strcmp(field, "-") != 0) {
            if (strlen(field) != 2 || field[0] < 'a' || field[0] > 'h' || field[1] < '1' || field[1] > '8')
                return "the en-passant field is not a square";
            // For "e3" this gives 21 + 4 + 10 * 5 = 75. Playing squares start at 21, so 0 can
            // stand for no en-passant square.
            s->en_passant = 21 + (field[0] - 'a') + 10 * (8 - (field[1] - '0'));
        }
        if (next_field(p, field, sizeof field) && !read_count(field, 9999, &s->halfmove_clock))
            return "the halfmove clock is not a number";
        if (next_field(p, field, sizeof field) && (!read_count(field, 9999, &s->fullmove) || s->fullmove < 1))
            return "the move number is not a positive number";
    }
    if (next_field(p, field, sizeof field)) return "the FEN has more than six fields";
    // 2. What a position of chess must hold.
    int kings[2] = {0, 0};
    for (int i = 0; i < 64; i++) {
        int code = s->squares[i];
        if ((code & TYPE_MASK) == KING) kings[code & WHITE ? 0 : 1]++;
        // Index 0..7 is rank 8 and 56..63 is rank 1; the test is the same for both colours.
        if ((code & TYPE_MASK) == PAWN && (i < 8 || i >= 56))
            return "a pawn stands on its first or last rank";
    }
    if (kings[0] != 1 || kings[1] != 1) return "each side needs exactly one king";
    // Walks the rights as single bits, so CASTLE_BLACK_QUEEN has to stay the highest of the four
    // for all of them to be checked.
    for (int bit = 1; bit <= CASTLE_BLACK_QUEEN; bit <<= 1)
        if ((s->castling & bit) && !right_fits(s->squares, bit))
            return "the castling field names a right whose king or rook is not at home";
    if (s->en_passant)
        if (const char *why = check_en_passant(s)) return why;
    return nullptr;
}

// ---- Set-up ---------------------------------------------------------------

// Writes squares as a placement field followed by the side letter.
static const char *set_up_text(const int *squares, int colour) {
    static char text[FEN_TEXT_SIZE];
    int n = 0, run = 0;
    for (int i = 0; i < 64; i++) {
        if (squares[i] == 0) {
            run++;
        } else {
            if (run) text[n++] = (char)('0' + run);
            run = 0;
            text[n++] = piece_letter(squares[i]);
        }
        // The run of empty squares is written out at the end of each rank, so it never carries
        // over into the next. A rank with only a white pawn on e gives "4P3".
        if (i % 8 == 7) {
            if (run) text[n++] = (char)('0' + run);
            run = 0;
            if (i != 63) text[n++] = '/';
        }
    }
    snprintf(text + n, sizeof text - n, " %c", colour == WHITE ? 'w' : 'b');
    return text;
}

// Marks the rook of a missing right as moved, so that the generator never castles with it.
static void drop_right(int corner) {
    int n = board_index[corner];
    // Only a rook is marked. Any other content of the corner gives no right anyway, since
    // unmoved_pair asks for a rook there.
    if (n < 1 || n > 32 || (board[corner] & TYPE_MASK) != ROOK) return;
    PieceRecord *rook = piece_table[n];
    // A count that is already above zero is kept; one is enough for castling_rights to see the
    // rook as moved.
    if (rook->moves_made == 0) rook->moves_made = 1;
    side_of(n)->moved |= piece_bit(n);
}

// Records the key of the position now on the board.
static void record_key() {
    // There is room for the start position and REFEREE_MAX_PLIES more; once the array is full,
    // further positions are not recorded.
    if (position_key_count > REFEREE_MAX_PLIES) return;
    PositionKey *k = &position_keys[position_key_count++];
    // repetition_count compares whole records with memcmp, so unused fields and padding must hold
    // the same bytes in each of them.
    memset(k, 0, sizeof *k);
    for (int i = 0; i < 64; i++)
        k->squares[i] = (uint8_t)board[square_at(i)];
    k->white_to_move = colour_to_move() == WHITE;
    k->castling = (uint8_t)castling_rights();
    // The file is stored only when an en-passant capture is in the legal move list. A double step
    // that nobody can answer that way therefore leaves the same key as the position without it.
    // The list must already be generated for this position.
    for (int i = 0; i < legal_move_count(); i++) {
        const MoveRecord *m = move_stack[legal_move_slot(i)];
        if (m->flags & MF_EN_PASSANT) k->en_passant = (uint8_t)file_of(m->to);
    }
}

// Returns nullptr on success, else the reason for refusal. The text is checked in full before the
// board is touched; the later checks need the engine's own set-up and move list.
const char *set_up_start(const char *text) {
    start_rules();
    StartPosition s;
    if (const char *why = read_fen(text, &s)) return why;
    // 1. With an en-passant square, the position before the double step.
    int before[64];
    memcpy(before, s.squares, sizeof before);
    int colour = s.colour;
    int step_from = 0, step_to = 0;
    // With white to move and e6 given, the black pawn goes back from e5 to e7 and black is to
    // move. Step 4 then plays e7e5, which leaves the engine in the state it has after a real
    // double step.
    if (s.en_passant) {
        int dir = s.colour == WHITE ? 10 : -10;
        step_to = s.en_passant + dir;
        step_from = s.en_passant - dir;
        before[index_of(step_from)] = before[index_of(step_to)];
        before[index_of(step_to)] = 0;
        colour = s.colour == WHITE ? BLACK : WHITE;
    }
    // 2. The engine's own set-up, then the check that it holds every piece.
    search_flags = 0;
    engine_side = 0;
    set_up_game(set_up_text(before, colour));
    // Compares with the squares handed to the set-up, which differ from those of the FEN when a
    // double step has been taken back.
    for (int i = 0; i < 64; i++)
        if (board[square_at(i)] != before[i]) return "the engine's set-up cannot hold this position";
    // 3. Rights the field lacks; the generator otherwise castles from any home square.
    if (!(s.castling & CASTLE_WHITE_KING)) drop_right(SQ_H1);
    if (!(s.castling & CASTLE_WHITE_QUEEN)) drop_right(SQ_A1);
    if (!(s.castling & CASTLE_BLACK_KING)) drop_right(SQ_H8);
    if (!(s.castling & CASTLE_BLACK_QUEEN)) drop_right(SQ_A8);
    // The list is generated only after the rights are dropped, or it could still hold castling
    // moves the FEN does not allow.
    generate_moves(SELECT_ALL, 1);
    // 4. The double step itself, played so that the capture is offered.
    if (s.en_passant) {
        int slot = 0;
        // Slots start at 1, so 0 means not found and also ends the loop at the first match.
        for (int i = 0; i < legal_move_count() && !slot; i++) {
            const MoveRecord *m = move_stack[legal_move_slot(i)];
            if (m->from == step_from && m->to == step_to) slot = legal_move_slot(i);
        }
        if (!slot) return "the double step the en-passant square implies is not legal";
        play_move(slot);
        generate_moves(SELECT_ALL, 1);
    }
    // 5. The side that just moved must not be in check, and the game must not be over.
    if (opponent->attacked & SET_KING) return "the side not to move is in check";
    // A position that is already checkmate or stalemate is refused as a start.
    if (legal_move_count() == 0) return "the position has no legal move";
    // The counters are set only when every check has passed. They come from the FEN, so the double
    // step replayed in step 4 is not counted as a ply of the game.
    halfmove_clock = s.halfmove_clock;
    start_fullmove = s.fullmove;
    start_colour = s.colour;
    game_plies = 0;
    // Emptying the history first makes the start position key 0, so it counts as its own first
    // occurrence.
    position_key_count = 0;
    record_key();
    return nullptr;
}

// ---- The position ---------------------------------------------------------

int colour_to_move() { return side_to_move->colour; }

bool side_in_check() { return (side_to_move->attacked & SET_KING) != 0; }

// Tells whether an unmoved king and an unmoved rook stand on the squares.
static bool unmoved_pair(int king, int corner, int colour) {
    // The board is compared first, so the lookups below are made only when both squares hold the
    // expected pieces.
    if (board[king] != (colour | KING) || board[corner] != (colour | ROOK)) return false;
    return piece_table[board_index[king]]->moves_made == 0 &&
           piece_table[board_index[corner]]->moves_made == 0;
}

// Derives the rights from move counts, not from whether castling is possible now. Pieces between
// king and rook do not matter, but a rook that went h1-h2-h1 has lost its right for good.
int castling_rights() {
    int rights = 0;
    if (unmoved_pair(SQ_E1, SQ_H1, WHITE)) rights |= CASTLE_WHITE_KING;
    if (unmoved_pair(SQ_E1, SQ_A1, WHITE)) rights |= CASTLE_WHITE_QUEEN;
    if (unmoved_pair(SQ_E8, SQ_H8, BLACK)) rights |= CASTLE_BLACK_KING;
    if (unmoved_pair(SQ_E8, SQ_A8, BLACK)) rights |= CASTLE_BLACK_QUEEN;
    return rights;
}

// Looks only at where the pieces stand and ignores whether they have moved, so it can report more
// rights than castling_rights but not fewer.
int home_square_rights() {
    int squares[64];
    for (int i = 0; i < 64; i++)
        squares[i] = board[square_at(i)];
    int rights = 0;
    for (int bit = 1; bit <= CASTLE_BLACK_QUEEN; bit <<= 1)
        if (right_fits(squares, bit)) rights |= bit;
    return rights;
}

bool en_passant_possible() {
    for (int i = 0; i < legal_move_count(); i++)
        if (move_stack[legal_move_slot(i)]->flags & MF_EN_PASSANT) return true;
    return false;
}

// A single entry flagged MF_NONE marks an empty list and counts as no move. Callers rely on the 0
// to recognise checkmate and stalemate.
int legal_move_count() {
    int n = ply_count[0];
    return n == 1 && (move_stack[1]->flags & MF_NONE) ? 0 : n;
}

int legal_move_slot(int i) { return 1 + i; }

// ---- Move texts -----------------------------------------------------------

// Returns the upper-case SAN letter of a piece type ('\0' for a pawn).
static char type_letter(int type) {
    switch (type) {
    case KNIGHT:
        return 'N';
    case BISHOP:
        return 'B';
    case ROOK:
        return 'R';
    case QUEEN:
        return 'Q';
    case KING:
        return 'K';
    default:
        return 0;
    }
}

// Must be called while the move is still in the current list, because the other legal moves decide
// how much of the from-square is named. No check or mate mark is added. The static buffer is
// overwritten by the next call.
const char *san_text(int slot) {
    static char text[SAN_TEXT_SIZE];
    const MoveRecord *m = move_stack[slot];
    int n = 0;
    if (m->flags & MF_CASTLE) {
        // A target with the higher square number lies toward the h-file, which is king-side
        // castling for both colours.
        snprintf(text, sizeof text, "%s", m->to > m->from ? "O-O" : "O-O-O");
        return text;
    }
    int type = mover_type(m);
    if (type == PAWN) {
        if (m->captured) {
            text[n++] = (char)('a' + file_of(m->from) - 1);
            text[n++] = 'x';
        }
    } else {
        // Name the from-file, else the from-rank, else both, only as far as other moves need it.
        bool rivals = false, same_file = false, same_rank = false;
        for (int i = 0; i < legal_move_count(); i++) {
            const MoveRecord *o = move_stack[legal_move_slot(i)];
            // Skips the move itself, moves to other squares, moves of the same piece and moves of
            // other piece types; what is left is a rival that would give the same text.
            if (o == m || o->to != m->to || o->from == m->from || mover_type(o) != type) continue;
            rivals = true;
            if (file_of(o->from) == file_of(m->from)) same_file = true;
            if (rank_of(o->from) == rank_of(m->from)) same_rank = true;
        }
        text[n++] = type_letter(type);
        // Knights on b1 and f3 that both reach d2 give "Nbd2". Rooks on a1 and a5 that both reach
        // a3 share the file, so the rank is named: "R1a3". A queen on h4 with rivals on e4 and h1
        // needs both: "Qh4e1".
        if (rivals && (!same_file || same_rank)) text[n++] = (char)('a' + file_of(m->from) - 1);
        if (rivals && same_file) text[n++] = (char)('0' + rank_of(m->from));
        if (m->captured) text[n++] = 'x';
    }
    const char *to = square_text(m->to);
    text[n++] = to[0];
    text[n++] = to[1];
    if (char p = promotion_letter(m->flags)) {
        text[n++] = '=';
        text[n++] = p;
    }
    text[n] = 0;
    return text;
}

const char *coordinate_text(int slot) {
    static char text[8];
    const MoveRecord *m = move_stack[slot];
    char from[SQUARE_TEXT_SIZE];
    // The first square is copied out before square_text is called again, so the result does not
    // depend on whether that function reuses a buffer.
    snprintf(from, sizeof from, "%s", square_text(m->from));
    char p = promotion_letter(m->flags);
    // Without a promotion the %c writes a zero character, which simply ends the text: "e2e4"
    // against "e7e8q".
    snprintf(text, sizeof text, "%s%s%c", from, square_text(m->to),
             p ? (char)tolower((unsigned char)p) : '\0');
    return text;
}

// Returns the mailbox square of a letter and a digit, or 0.
static int square_named(char letter, char digit) {
    // The result 0 cannot be mistaken for a square, as the lowest playing square is 21.
    if (letter < 'a' || letter > 'h' || digit < '1' || digit > '8') return 0;
    return 21 + (letter - 'a') + 10 * (8 - (digit - '0'));
}

// Returns the promotion flag a letter names (either case), or 0.
static uint32_t promotion_flag(char c) {
    switch (toupper((unsigned char)c)) {
    case 'Q':
        return MF_PROMO_Q;
    case 'R':
        return MF_PROMO_R;
    case 'B':
        return MF_PROMO_B;
    case 'N':
        return MF_PROMO_N;
    default:
        return 0;
    }
}

// Finds the legal move with these squares and promotion; 0 when there is none.
static int find_squares(int from, int to, uint32_t promotion) {
    for (int i = 0; i < legal_move_count(); i++) {
        const MoveRecord *m = move_stack[legal_move_slot(i)];
        // The promotion must match exactly, so "e7e8" without a piece letter does not find a
        // promoting move and no queen is assumed.
        if (m->from == from && m->to == to && (m->flags & MF_PROMO) == promotion) return legal_move_slot(i);
    }
    return 0;
}

// Reads a move in standard algebraic notation; its slot, or 0 when none or several fit.
static int find_san(const char *word) {
    if (strcmp(word, "O-O") == 0 || strcmp(word, "0-0") == 0 || strcmp(word, "O-O-O") == 0 ||
        strcmp(word, "0-0-0") == 0) {
        // Castling is recognised with letters or zeros; the short form has three characters and
        // the long one five.
        bool king_side = strlen(word) == 3;
        for (int i = 0; i < legal_move_count(); i++) {
            const MoveRecord *m = move_stack[legal_move_slot(i)];
            if ((m->flags & MF_CASTLE) && (m->to > m->from) == king_side) return legal_move_slot(i);
        }
        return 0;
    }
    // [piece] [from-file] [from-rank] [x] to-square [=] [promotion]
    const char *p = word;
    int type = PAWN;
    // The test for the end is needed because strchr also finds the terminator. Only upper-case
    // letters name a piece, so "bxc3" is read as a pawn move from the b-file.
    if (*p && strchr("NBRQK", *p)) {
        type = *p == 'N' ? KNIGHT : *p == 'B' ? BISHOP : *p == 'R' ? ROOK : *p == 'Q' ? QUEEN : KING;
        p++;
    }
    char body[SAN_TEXT_SIZE];
    int n = 0;
    uint32_t promotion = 0;
    for (; *p; p++) {
        if (*p == 'x' || *p == '-' || *p == ':') continue;
        if (*p == '=') continue;
        // A promotion letter counts only as the last character after a rank digit. In "Ba1b2" the
        // second b also follows a digit, but more text comes after it, so it stays part of the
        // target square. Check marks must already be stripped, as find_engine_move does.
        if (n >= 2 && body[n - 1] >= '1' && body[n - 1] <= '8' && promotion_flag(*p) && !p[1]) {
            promotion = promotion_flag(*p);
            break;
        }
        if (n >= (int)sizeof body - 1) return 0;
        body[n++] = *p;
    }
    body[n] = 0;
    if (n < 2) return 0;
    // The last two characters are the target and whatever stands before them narrows the
    // from-square: "Nbd2" leaves "bd2", so the target is d2 and the from-file is 2.
    int to = square_named(body[n - 2], body[n - 1]);
    if (!to) return 0;
    int from_file = 0, from_rank = 0;
    for (int i = 0; i < n - 2; i++) {
        if (body[i] >= 'a' && body[i] <= 'h')
            from_file = body[i] - 'a' + 1;
        else if (body[i] >= '1' && body[i] <= '8')
            from_rank = body[i] - '0';
        else
            return 0;
    }
    int found = 0;
    for (int i = 0; i < legal_move_count(); i++) {
        const MoveRecord *m = move_stack[legal_move_slot(i)];
        if (m->to != to || mover_type(m) != type || (m->flags & MF_PROMO) != promotion) continue;
        // Castling is found only by its own notation, so "Kg1" does not select it.
        if (m->flags & MF_CASTLE) continue;
        if (from_file && file_of(m->from) != from_file) continue;
        if (from_rank && rank_of(m->from) != from_rank) continue;
        // A second match makes the text ambiguous, and it is refused rather than settled by list
        // order.
        if (found) return 0;
        found = legal_move_slot(i);
    }
    return found;
}

// Returns the slot of the legal move the text names, or 0. Coordinates are tried first; text that
// does not begin with two squares, such as "Ng1f3" or "O-O", is read as SAN.
int find_engine_move(const char *text) {
    char word[SAN_TEXT_SIZE + 4];
    size_t len = strlen(text);
    // Text that would not fit together with its terminator is refused, not cut, since a shortened
    // move could name a different one.
    if (len == 0 || len >= sizeof word) return 0;
    memcpy(word, text, len + 1);
    // Check and comment marks say nothing about which move it is.
    while (len > 0 && strchr("+#!?", word[len - 1]))
        word[--len] = 0;
    // Coordinates: e2e4, e7e8q, e7e8=q.
    int from = len >= 4 ? square_named(word[0], word[1]) : 0;
    int to = len >= 4 ? square_named(word[2], word[3]) : 0;
    if (from && to) {
        const char *rest = word + 4;
        if (*rest == '=') rest++;
        uint32_t promotion = *rest ? promotion_flag(*rest) : 0;
        // After the squares only one promotion letter may follow; "e7e8qq" or "e2e4x" gives 0 and
        // is not tried as SAN.
        if (*rest && (!promotion || rest[1])) return 0;
        return find_squares(from, to, promotion);
    }
    return find_san(word);
}

// ---- Playing and judging --------------------------------------------------

void play_game_move(int slot) {
    const MoveRecord *m = move_stack[slot];
    // Worked out before the move is played, because mover_type needs the piece as it was and the
    // new list may overwrite the record m points to.
    bool irreversible = m->captured || mover_type(m) == PAWN;
    play_move(slot);
    // The order matters: record_key looks for en-passant captures in the new list, and the
    // end-of-game tests read it as well. Slots taken from the old list mean nothing after this.
    generate_moves(SELECT_ALL, 1);
    halfmove_clock = irreversible ? 0 : halfmove_clock + 1;
    game_plies++;
    record_key();
}

bool dead_material() {
    int knights = 0, bishops[2] = {0, 0};
    for (int i = 0; i < 64; i++) {
        int sq = square_at(i);
        switch (board[sq] & TYPE_MASK) {
        case PAWN:
        case ROOK:
        case QUEEN:
            return false;
        case KNIGHT:
            knights++;
            break;
        case BISHOP:
            // Bishops are counted by square colour, not by owner, so one white and one black
            // bishop on light squares still leave the position dead.
            bishops[light_square(sq) ? 0 : 1]++;
            break;
        default:
            break;
        }
    }
    // A knight and a bishop, or two knights, make two minor pieces with at least one knight, so
    // the answer is false whoever owns them.
    int minors = knights + bishops[0] + bishops[1];
    // K v K, one minor piece alone, or bishops that all stand on one colour.
    return minors <= 1 || (knights == 0 && (bishops[0] == 0 || bishops[1] == 0));
}

// Counts the current position too, so the first occurrence gives 1 and a threefold repetition
// gives 3. It is 0 only when no key has been recorded.
int repetition_count() {
    if (position_key_count == 0) return 0;
    const PositionKey *now = &position_keys[position_key_count - 1];
    int count = 0;
    for (int i = 0; i < position_key_count; i++)
        if (memcmp(&position_keys[i], now, sizeof *now) == 0) count++;
    return count;
}

int rules_end(int *result) {
    *result = RESULT_NONE;
    // Mate and stalemate are tested before the draw rules, so a mating move that also brings the
    // clock to FIFTY_MOVE_PLIES still wins.
    if (legal_move_count() == 0) {
        if (side_in_check()) {
            *result = colour_to_move() == WHITE ? RESULT_BLACK_WINS : RESULT_WHITE_WINS;
            return END_CHECKMATE;
        }
        *result = RESULT_DRAW;
        return END_STALEMATE;
    }
    *result = RESULT_DRAW;
    if (dead_material()) return END_DEAD_MATERIAL;
    if (repetition_count() >= 3) return END_REPETITION;
    if (halfmove_clock >= FIFTY_MOVE_PLIES) return END_FIFTY_MOVES;
    *result = RESULT_NONE;
    return END_NONE;
}

// If white claims "0-1" while the game is still open, that counts as resigning. Any other claim in
// an open game is false, a draw included, and so is a claim that does not match the result of a
// finished one.
int judge_claim(int claimed, int claimant_colour) {
    int result;
    int end = rules_end(&result);
    if (end != END_NONE && claimed == result) return CLAIM_TRUE;
    int own_loss = claimant_colour == WHITE ? RESULT_BLACK_WINS : RESULT_WHITE_WINS;
    if (end == END_NONE && claimed == own_loss) return CLAIM_RESIGNATION;
    return CLAIM_FALSE;
}

const char *result_text(int result) {
    switch (result) {
    case RESULT_WHITE_WINS:
        return "1-0";
    case RESULT_BLACK_WINS:
        return "0-1";
    case RESULT_DRAW:
        return "1/2-1/2";
    default:
        return "*";
    }
}

// Needs the exact text and is the reverse of result_text; "*" and anything unknown give
// RESULT_NONE.
int result_of_text(const char *text) {
    if (strcmp(text, "1-0") == 0) return RESULT_WHITE_WINS;
    if (strcmp(text, "0-1") == 0) return RESULT_BLACK_WINS;
    if (strcmp(text, "1/2-1/2") == 0) return RESULT_DRAW;
    return RESULT_NONE;
}

const char *end_text(int reason) {
    switch (reason) {
    case END_CHECKMATE:
        return "checkmate";
    case END_STALEMATE:
        return "stalemate";
    case END_REPETITION:
        return "threefold repetition";
    case END_FIFTY_MOVES:
        return "fifty-move rule";
    case END_DEAD_MATERIAL:
        return "insufficient material";
    case END_MAX_PLIES:
        return "adjudicated at the ply limit";
    case END_RESIGNATION:
        return "resignation";
    case END_FAULT:
        return "fault";
    default:
        return "unfinished";
    }
}

const char *placement_text() {
    int squares[64];
    for (int i = 0; i < 64; i++)
        squares[i] = board[square_at(i)];
    static char text[FEN_TEXT_SIZE];
    // The text is copied into a buffer of its own and cut at the blank, which removes the side
    // letter that set_up_text adds.
    snprintf(text, sizeof text, "%s", set_up_text(squares, colour_to_move()));
    char *blank = strchr(text, ' ');
    if (blank) *blank = 0;
    return text;
}

// A start with black to move counts as one ply already made in that move. From move 5 with black
// to move, one ply gives 5 + 2 / 2 = 6; from move 1 with white to move, three plies give 1 + 3 / 2
// = 2.
int current_move_number() {
    int plies = game_plies + (start_colour == BLACK ? 1 : 0);
    return start_fullmove + plies / 2;
}

// Builds the FEN from the state of the game as it stands, so the rights follow the move counts and
// the clock and number follow the plies played. The static buffer is overwritten by the next call.
const char *position_fen() {
    static char text[FEN_TEXT_SIZE];
    char castling[5];
    int rights = castling_rights(), n = 0;
    if (rights & CASTLE_WHITE_KING) castling[n++] = 'K';
    if (rights & CASTLE_WHITE_QUEEN) castling[n++] = 'Q';
    if (rights & CASTLE_BLACK_KING) castling[n++] = 'k';
    if (rights & CASTLE_BLACK_QUEEN) castling[n++] = 'q';
    if (n == 0) castling[n++] = '-';
    castling[n] = 0;
    char en_passant[SQUARE_TEXT_SIZE] = "-";
    // The square is written only when an en-passant capture is legal; after 1. e4 from the usual
    // start the field stays "-".
    for (int i = 0; i < legal_move_count(); i++) {
        const MoveRecord *m = move_stack[legal_move_slot(i)];
        if (m->flags & MF_EN_PASSANT) snprintf(en_passant, sizeof en_passant, "%s", square_text(m->to));
    }
    snprintf(text, sizeof text, "%s %c %s %s %d %d", placement_text(), colour_to_move() == WHITE ? 'w' : 'b',
             castling, en_passant, halfmove_clock, current_move_number());
    return text;
}
