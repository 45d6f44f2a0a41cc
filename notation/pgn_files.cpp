// PGN records: the writer (appending one game) and the reader (one game of a file).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/codes.h"
#include "common/ports.h"
#include "notation/forsyth.h"
#include "notation/game_files.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/start_up.h"

// ---- Writing --------------------------------------------------------------

// Tells whether a text is one of the four PGN termination markers.
static bool is_termination_marker(const char *text) {
    return strcmp(text, "1-0") == 0 || strcmp(text, "0-1") == 0 || strcmp(text, "1/2-1/2") == 0 ||
           strcmp(text, "*") == 0;
}

const char *game_record_result() {
    if (is_termination_marker(game_result)) return game_result;
    int state;
    refresh_game(&state);
    if (!kings_are_legal(side_to_move->colour)) return "*"; // a board still being built
    // No legal move: checkmate or stalemate, also in a set-up that no move has reached yet.
    if (move_stack[1]->flags & MF_NONE) {
        if (!king_attacked(side_to_move)) return "1/2-1/2";
        return side_to_move->colour == WHITE ? "0-1" : "1-0";
    }
    // A draw by the rules the game is judged by (game_state's).
    return state == STATE_DRAW ? "1/2-1/2" : "*";
}

const char *castling_field(int rights) {
    static char field[5];
    int n = 0;
    if (rights & CASTLE_WHITE_SHORT) field[n++] = 'K';
    if (rights & CASTLE_WHITE_LONG) field[n++] = 'Q';
    if (rights & CASTLE_BLACK_SHORT) field[n++] = 'k';
    if (rights & CASTLE_BLACK_LONG) field[n++] = 'q';
    if (n == 0) field[n++] = '-';
    field[n] = 0;
    return field;
}

const char *passant_field(int first) {
    if (!set_up_passant_pawn || set_up_passant_ply != first) return "-";
    int pawn = set_up_passant_pawn, step = square_at(1, 2) - square_at(1, 1);
    return square_text(setup_board[pawn] == (WHITE | PAWN) ? pawn - step : pawn + step);
}

// Writes one tag pair; a quote or backslash in the value is escaped and a control character
// becomes a blank, so that no name can break the tag.
static void write_tag(FILE *f, const char *tag, const char *value) {
    fprintf(f, "[%s \"", tag);
    for (const char *p = value; *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (c == '"' || c == '\\') fputc('\\', f);
        fputc(c < 0x20 || c == 0x7F ? ' ' : c, f);
    }
    fprintf(f, "\"]\n");
}

// Returns the SAN of the move made at game ply i: the short text without its trailing
// blank, without the "ep" suffix and with "+" or "#" as its only mark.
static const char *san_at(int i) {
    static char text[MOVE_TEXT_SIZE];
    const MoveRecord *rec = get_move(game_ply - i);
    if (!rec) return nullptr;
    if (rec->flags & MF_NONE) return "--";
    int saved = game_ply;
    game_ply = i;
    snprintf(text, sizeof text, "%s", move_text(rec, 0));
    game_ply = saved;
    size_t n = strlen(text);
    if (n > 0 && strchr(" +#=", text[n - 1])) n--;
    if ((rec->flags & MF_EN_PASSANT) && n > 2 && strncmp(text + n - 2, "ep", 2) == 0) n -= 2;
    bool mate = (rec->flags & MF_FINAL) && (rec->flags & MF_CHECK) && !(rec->flags & MF_REPEAT);
    if (mate)
        text[n++] = '#';
    else if (rec->flags & MF_CHECK)
        text[n++] = '+';
    text[n] = 0;
    return text;
}

// Writes a movetext item, first ending the line when it already holds more than 65 characters.
static void write_item(FILE *f, int *column, const char *text) {
    if (*column > PGN_LINE_BREAK) {
        fputs("\n", f);
        *column = 0;
    }
    fputs(text, f);
    *column += (int)strlen(text);
}

void save_pgn(const char *name) {
    // The result first: judging the position regenerates the list and marks a mating move.
    const char *result = game_record_result();
    FILE *f = fopen(name, "a");
    if (!f) return;
    // 1. The players.
    const char *white = "White", *black = "Black";
    if (engine_side & WHITE) {
        white = program_name;
        black = opponent_name[0] ? opponent_name : "Black";
    } else if (engine_side & BLACK) {
        white = opponent_name[0] ? opponent_name : "White";
        black = program_name;
    }
    // 2. The seven tags.
    time_t now = time(nullptr);
    struct tm day;
    localtime_r(&now, &day);
    char date[32];
    snprintf(date, sizeof date, "%d.%02d.%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    write_tag(f, "Event", "*");
    write_tag(f, "Site", "*");
    write_tag(f, "Date", date);
    write_tag(f, "Round", "-");
    write_tag(f, "White", white);
    write_tag(f, "Black", black);
    write_tag(f, "Result", result);
    // 3. A set-up game: the position with its real side to move; a null move that lets white
    //    pass at the start is the FEN's black to move, not a move.
    //    A square edit in the middle of a game starts the record at the edit's ply: the moves
    //    before it are gone, and the FEN's move number carries on the game's numbering.
    int first = set_up_ply;
    if (game_flags & GF_SET_UP) {
        const MoveRecord *opening = first < game_ply ? get_move(game_ply - first) : nullptr;
        if (first % 2 == 1 && opening && (opening->flags & MF_NONE)) first++;
        char placement[PGN_TEXT_SIZE];
        snprintf(placement, sizeof placement, "%s", forsyth_text(setup_board, 1));
        placement[strcspn(placement, " ")] = 0;
        char fen[PGN_TEXT_SIZE + 32];
        snprintf(fen, sizeof fen, "%s %c %s %s 0 %d", placement, first % 2 == 0 ? 'b' : 'w',
                 castling_field(set_up_rights), passant_field(first), (first + 1) / 2);
        write_tag(f, "SetUp", "1");
        write_tag(f, "FEN", fen);
    }
    fputs("\n", f);
    // 4. The moves, a passed move as "--", then the termination marker.
    int column = 0;
    for (int i = first; i < game_ply; i++) {
        const char *san = san_at(i);
        if (!san) continue;
        char item[MOVE_TEXT_SIZE + 16];
        if (i % 2 == 1)
            snprintf(item, sizeof item, "%d. %s ", (i + 1) / 2, san);
        else if (i == first)
            snprintf(item, sizeof item, "%d... %s ", (i + 1) / 2, san);
        else
            snprintf(item, sizeof item, "%s ", san);
        write_item(f, &column, item);
    }
    write_item(f, &column, result);
    fputs("\n\n", f);
    close_written_file(f, name);
}

// ---- Reading --------------------------------------------------------------

// The file being read, through a buffer of its own.
struct PgnReader {
    FILE *file;
    unsigned char buffer[PGN_BUFFER_SIZE];
    size_t length, next;
    long start;      // the file offset of buffer[0]
    bool line_start; // the next character begins a line
};

static PgnReader reader;

// Returns the next character of the file, or EOF.
static int next_char() {
    if (reader.next == reader.length) {
        reader.start += (long)reader.length;
        reader.length = fread(reader.buffer, 1, sizeof reader.buffer, reader.file);
        reader.next = 0;
        if (reader.length == 0) return EOF;
    }
    int c = reader.buffer[reader.next++];
    reader.line_start = c == '\n';
    return c;
}

// Gives the last character back (only one, right after next_char returned it).
static void give_back() { reader.next--; }

// Tells whether a character separates tokens: white space, control bytes and NUL included.
static bool is_separator(int c) { return c <= ' ' || c == 0x7F; }

// Skips to the end of the line (a ';' comment, or a '%' line).
static void skip_line() {
    int c;
    while ((c = next_char()) != EOF && c != '\n') {
    }
}

// Skips a brace comment up to its '}' (or the end of the file).
static void skip_comment() {
    int c;
    while ((c = next_char()) != EOF && c != '}') {
    }
}

// Skips a variation up to its own ')' , with the variations and comments inside it.
static void skip_variation() {
    int depth = 1, c;
    while (depth > 0 && (c = next_char()) != EOF) {
        if (c == '(')
            depth++;
        else if (c == ')')
            depth--;
        else if (c == '{')
            skip_comment();
        else if (c == ';')
            skip_line();
    }
}

// Reads a tag up to its ']' outside the quotes (or the line end): the text is cut to 99 characters.
static void read_tag(char *text) {
    int n = 0, c;
    bool quoted = false, escaped = false;
    while ((c = next_char()) != EOF && c != '\n') {
        if (!quoted && c == ']') break;
        if (escaped)
            escaped = false;
        else if (c == '\\')
            escaped = quoted;
        else if (c == '"')
            quoted = !quoted;
        if (n < PGN_TEXT_SIZE - 1) text[n++] = (char)c;
    }
    text[n] = 0;
}

// Reads a token up to a separator or a character that begins something else; cut to 99 characters.
static void read_token(int first, char *text) {
    int n = 0;
    text[n++] = (char)first;
    int c;
    while ((c = next_char()) != EOF) {
        if (is_separator(c) || strchr("{}()[];$", c)) {
            give_back();
            break;
        }
        if (n < PGN_TEXT_SIZE - 1) text[n++] = (char)c;
    }
    text[n] = 0;
}

// What the reader knows of the wanted game's movetext so far.
struct MovetextState {
    bool after_number; // the last token was a move number
    bool ended;        // the game ended, or a move did not read: nothing more is played
};

// Tells whether a token consists of dots only.
static bool only_dots(const char *t) {
    if (!*t) return false;
    for (; *t; t++)
        if (*t != '.') return false;
    return true;
}

// Tells whether a token has a letter or a digit, without which it cannot name a move.
static bool has_alphanumeric(const char *t) {
    for (; *t; t++)
        if (isalnum((unsigned char)*t)) return true;
    return false;
}

// Acts on one movetext token of the wanted game.
static void play_token(char *token, MovetextState *s) {
    if (s->ended || token[0] == '$') return;
    // The termination marker ends the game: nothing after it before the next tag is a move.
    if (is_termination_marker(token)) {
        s->ended = true;
        return;
    }
    set_sides();
    turn_side = side_to_move;
    // A move number, with the move glued to it or not ('12.', '12...Nf6', '1.e4'); a bare number too.
    char *p = token;
    if (isdigit((unsigned char)*p)) {
        char *q = p;
        while (isdigit((unsigned char)*q))
            q++;
        if (*q == '.' || *q == 0) {
            while (*q == '.')
                q++;
            p = q;
        }
    }
    if (!*p) {
        s->after_number = true;
        return;
    }
    bool after_number = s->after_number;
    s->after_number = false;
    // A passed move: "--", or the dots that stood for one in older records ('1. ... e5' with
    // white to move).  Dots after a number with black to move only say that black moves next.
    if (strcmp(p, "--") == 0 || only_dots(p)) {
        if (only_dots(p) && after_number && side_to_move->colour == BLACK) return;
        if (pass_move())
            redo_limit = game_ply;
        else
            s->ended = true;
        return;
    }
    // Annotation glyphs after the move ('e4!?', 'Nc6?!'); a token of glyphs alone is skipped.
    size_t n = strlen(p);
    while (n > 0 && (p[n - 1] == '!' || p[n - 1] == '?'))
        p[--n] = 0;
    if (!has_alphanumeric(p)) return;
    refresh_game(nullptr);
    int slot = parse_move(p);
    if (slot == 0) {
        // Playing on would put the later moves on the wrong position.
        s->ended = true;
        return;
    }
    play_move(slot);
    redo_limit = game_ply;
}

// True for the older form of the tag, " w - - 0 0": its castling field says nothing (the
// home-square rule gave the rights), so only its placement and side count.
static bool is_older_fen(const char *fen) {
    size_t length = strlen(fen);
    return length >= 4 && strcmp(fen + length - 4, " 0 0") == 0;
}

// Sets up the FEN of a tag as the game's start, as PO does, which refuses a position that
// cannot arise; black to move lets white pass at once.  The castling and en-passant fields
// are kept (another program's game may start by capturing en passant, or have lost a right),
// but for the older form's, which say nothing.  False when the set-up refused the text.
static bool set_up_fen(const char *tag) {
    char fen[PGN_TEXT_SIZE];
    snprintf(fen, sizeof fen, "%s", tag + 5);
    fen[strcspn(fen, "\"")] = 0; // the tag's closing quote
    int code = set_up_from_fen(fen, !is_older_fen(fen));
    if (code == 0) return false;
    if (code == CMD_SKIP && pass_move()) redo_limit = game_ply;
    set_up_en_passant();
    return true;
}

// Starts reading the open file at the offset.
static void start_reading(FILE *f, long offset) {
    fseek(f, offset, SEEK_SET);
    reader.file = f;
    reader.length = reader.next = 0;
    reader.start = offset;
    reader.line_start = true;
}

// Reads games from the reader's place.  Without play: returns the file offset of the "[" that
// begins game n, or -1 when the file holds no game n.  With play: the next game's tags and
// moves are acted on (the reader stands at its first tag); returns 0.
static long read_games(int n, bool play) {
    // game counts the games begun, moves_seen the tokens since the last tag.
    int game = 0, moves_seen = 1;
    MovetextState state = {false, false};
    char text[PGN_TEXT_SIZE];
    for (;;) {
        bool line_start = reader.line_start;
        int c = next_char();
        if (c == EOF) break;
        if (c == '%' && line_start) {
            skip_line(); // an escaped line
        } else if (c == '[') {
            if (moves_seen != 0) {
                game += 1;
                if (game > n) break;
                if (game == n && !play) return reader.start + (long)reader.next - 1;
                moves_seen = 0;
            }
            read_tag(text);
            if (play && strncmp(text, "FEN \"", 5) == 0 && !set_up_fen(text)) state.ended = true;
        } else if (c == '{') {
            skip_comment();
        } else if (c == ';') {
            skip_line();
        } else if (c == '(') {
            skip_variation();
        } else if (!is_separator(c) && c != ')' && c != '}' && c != ']') {
            read_token(c, text);
            moves_seen += 1;
            if (play && game == n) play_token(text, &state);
        }
    }
    return play ? 0 : -1;
}

void load_pgn(const char *name, int n) {
    FILE *f = fopen(name, "r");
    if (!f) return;
    // 1. A game the file does not hold leaves the game in hand, as a missing file does.
    start_reading(f, 0);
    long offset = read_games(n, false);
    if (offset >= 0) {
        // 2. A new game, and that game's tags and moves.
        start_reading(f, offset);
        new_position(CMD_NEW_GAME);
        game_comment[0] = 0;
        read_games(1, true);
    }
    // 3. Done.
    fclose(f);
    reader.file = nullptr;
}
