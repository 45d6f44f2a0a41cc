// Game files: the names, the .POS script and its loader, and the listing.
#include "notation/game_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "common/codes.h"
#include "common/log.h"
#include "common/ports.h"
#include "common/words.h"
#include "notation/forsyth.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/start_up.h"
#include "search/clock.h"

char program_name[NAME_SIZE] = "";
char opponent_name[NAME_SIZE] = "";
char file_base[NAME_SIZE] = "";
char file_ext[FILE_EXT_SIZE] = ".POS";
char game_comment[COMMENT_SIZE] = "";
char game_result[RESULT_SIZE] = "";

// The largest game number of "LO name[n]".
constexpr long MAX_GAME_NUMBER = 1000000000L;
// Taking back "as far as it goes" asks for more steps than any game has.
constexpr int WHOLE_GAME = -100000;

// ---- Written files --------------------------------------------------------

bool close_written_file(FILE *f, const char *name) {
    // A write that failed leaves the error flag; the buffer's last bytes go out at the close.
    bool failed = ferror(f) != 0;
    int error = failed ? errno : 0;
    if (fflush(f) != 0 && !failed) failed = true, error = errno;
    if (fclose(f) != 0 && !failed) failed = true, error = errno;
    if (!failed) return true;
    // A GUI reads only protocol lines: it shows the user this one.
    const char *reason = error ? strerror(error) : "write error";
    console_print("%sCannot write %s: %s\n", protocol_mode ? "telluser " : "", name, reason);
    return false;
}

// ---- File names -----------------------------------------------------------

// Builds base + ext into the file-name buffer; nullptr when the name is refused: empty,
// too long, or with a directory in it (game files stay in the working directory).
static const char *game_file_name(const char *base, const char *ext) {
    static char file_name[FILE_NAME_SIZE];
    if (!base[0] || strpbrk(base, "/\\") || strpbrk(ext, "/\\")) return nullptr;
    int n = snprintf(file_name, sizeof file_name, "%s%s", base, ext);
    if (n < 0 || n >= (int)sizeof file_name) return nullptr;
    return file_name;
}

// Tells whether the current extension asks for PGN.
static bool pgn_wanted() { return strcasecmp(file_ext, ".PGN") == 0; }

void save_game() {
    if (pgn_wanted()) {
        // A game number belongs to loading: 'game[2].pgn' saves to 'game.pgn'.
        char base[NAME_SIZE];
        snprintf(base, sizeof base, "%s", file_base);
        base[strcspn(base, "[")] = 0;
        if (const char *name = game_file_name(base, file_ext)) save_pgn(name);
    } else if (const char *name = game_file_name(file_base, file_ext)) {
        save_pos(name);
    }
}

void load_game() {
    if (!pgn_wanted()) {
        if (const char *name = game_file_name(file_base, file_ext)) load_pos(name);
    } else {
        // 'games[3]' loads the third game of 'games' + file_ext; the number is no part of the name.
        long n = 1;
        if (char *bracket = strchr(file_base, '[')) {
            // A number past the range is the nearest game there is; none at all is the first.
            if (parse_number(bracket + 1, 1, MAX_GAME_NUMBER, NUMBER_PREFIX | NUMBER_CLAMP, &n) == NUMBER_BAD)
                n = 1;
            *bracket = 0;
        }
        if (const char *name = game_file_name(file_base, file_ext)) load_pgn(name, (int)n);
    }
    // A load is no move: the clock switch that ends its turn leaves the clocks as the file set
    // them (no fixed time afresh, no increment).
    last_switch_ply = game_ply;
}

void list_game() {
    if (const char *name = game_file_name(file_base, ".LST")) write_listing(name);
}

// ---- The .POS script ------------------------------------------------------

// Writes the text of the move made at game ply i as it read then (a promoted piece
// as the pawn on the move that promoted it); nullptr when the move is gone.
static const char *move_text_at(int i, int long_form) {
    const MoveRecord *rec = get_move(game_ply - i);
    if (!rec) return nullptr;
    int saved = game_ply;
    game_ply = i;
    const char *text = move_text(rec, long_form);
    game_ply = saved;
    return text;
}

void save_pos(const char *name) {
    FILE *f = fopen(name, "w");
    if (!f) return;
    fprintf(f, "; %s\n", game_comment);
    fprintf(f, "TL %d\n", level_seconds);
    fprintf(f, "ML %d\n", level_moves);
    fprintf(f, "WT %d\n", (int)clock_command(CLOCK_QUERY, white_side.side_number));
    fprintf(f, "BT %d\n", (int)clock_command(CLOCK_QUERY, black_side.side_number));
    fprintf(f, "SP %c\n", game_flags & GF_SELECTIVE ? 'N' : 'Y');
    // A set-up with black to move is written with its side ("PO ... b"), which lets white
    // pass as it reads back: a placement whose black king stands in check is no position
    // with white to move, and PO refuses it.  The opening pass is then that side field.
    int side_field_ply = 0;
    if (game_flags & GF_SET_UP) {
        const char *placement = forsyth_text(setup_board, 0);
        const MoveRecord *opening = set_up_ply < game_ply ? get_move(game_ply - set_up_ply) : nullptr;
        bool pass_recorded = set_up_ply % 2 == 1 && opening && (opening->flags & MF_NONE);
        bool black_first = set_up_ply % 2 == 0 || pass_recorded;
        // A board with moves played from it was playable; one without is checked as PO would.
        bool moved = memcmp(board, setup_board, sizeof board) != 0;
        if (placement[0] && (moved || kings_are_legal(black_first ? BLACK : WHITE))) {
            // The castling and en-passant fields follow the side where the set-up's state is
            // not what the placement alone gives: a right taken away, or an en-passant square.
            const char *passant = passant_field(pass_recorded ? set_up_ply + 1 : set_up_ply);
            if (set_up_rights != home_square_rights(setup_board) || strcmp(passant, "-") != 0)
                fprintf(f, "PO %s %c %s %s\n", placement, black_first ? 'b' : 'w',
                        castling_field(set_up_rights), passant);
            else
                fprintf(f, "PO %s%s\n", placement, black_first ? " b" : "");
            if (pass_recorded) side_field_ply = set_up_ply;
        } else {
            // A board that PO would refuse (empty, or built square by square and not yet
            // playable) is written square by square, as it was built.
            fprintf(f, "CL\n");
            for (int sq = SQ_A8; sq <= SQ_H1; sq++)
                if (is_playing_square(sq) && setup_board[sq] != 0)
                    fprintf(f, "SQ %s=%c\n", square_text(sq), piece_letter(setup_board[sq]));
            if (set_up_ply % 2 == 0) fprintf(f, "   ...\n");
        }
    }
    for (int i = 1; i < game_ply; i++) {
        const char *text = move_text_at(i, 1);
        if (!text) continue;
        if (i != side_field_ply) fprintf(f, "%s\n", text);
        if (get_move(game_ply - i)->flags & MF_MARK) fprintf(f, "MK\n");
    }
    close_written_file(f, name);
}

// Reads one line of at most POS_LINE_SIZE - 2 characters with its line end; the rest of a
// longer line is dropped, never read as a line of its own, and a NUL byte reads as a blank.
// False at the end of the file.
static bool read_line(FILE *f, char *line) {
    int n = 0, c;
    while ((c = fgetc(f)) != EOF) {
        if (c == '\n') break;
        if (n < POS_LINE_SIZE - 2) line[n++] = c == 0 ? ' ' : (char)c;
    }
    if (c == EOF && n == 0) return false;
    line[n++] = '\n';
    line[n] = 0;
    return true;
}

void load_pos(const char *name) {
    FILE *f = fopen(name, "r");
    if (!f) return;
    // A new game; the file's own SA, LO or LI lines must not rename the game that was loaded.
    char base[NAME_SIZE], ext[FILE_EXT_SIZE];
    memcpy(base, file_base, sizeof base);
    memcpy(ext, file_ext, sizeof ext);
    new_position(CMD_NEW_GAME);
    game_comment[0] = 0;
    char line[POS_LINE_SIZE];
    while (read_line(f, line)) {
        refresh_game(nullptr);
        int code = parse_command(line);
        if (code == CMD_NEW_GAME || code == CMD_CLEAR) {
            new_position(code);
        } else if (code == CMD_SKIP || code == CMD_POSITION) {
            // A set-up's en-passant square counts once its side to move is settled.
            if (code == CMD_SKIP && pass_move()) redo_limit = game_ply;
            set_up_en_passant();
        } else if (code == CMD_MARK) {
            if (MoveRecord *last = get_move(1)) last->flags |= MF_MARK;
        } else if (code > 0 && !(code & CODE_BITS) && code <= ply_count[0] &&
                   !(move_stack[code]->flags & MF_NONE)) {
            play_move(code);
            redo_limit = game_ply;
        }
    }
    fclose(f);
    memcpy(file_base, base, sizeof base);
    memcpy(file_ext, ext, sizeof ext);
}

// ---- The listing ----------------------------------------------------------

static FILE *listing;
static int listing_column;

// Writes a text, first ending the line when the text would pass the listing's width.
static void list_write(const char *text) {
    int n = (int)strlen(text);
    if (listing_column + n > LISTING_WIDTH) {
        fputs("\n", listing);
        listing_column = 0;
    }
    fputs(text, listing);
    listing_column += n;
}

// Writes the diagram of the current board after an empty line.
static void list_board() {
    fputs("\n\n", listing);
    for (int rank = 8; rank >= 1; rank--)
        fputs(diagram_row(board, rank), listing);
    listing_column = 0;
}

void write_listing(const char *name) {
    FILE *f = fopen(name, "w");
    if (!f) return;
    listing = f;
    listing_column = 0;
    // 1. Back to the start of the game, which is put back as it was when the listing is done:
    //    the moves taken back and waiting for a replay are no part of the game in hand.
    int end_ply = game_ply;
    save_game_in_hand();
    step_through(WHOLE_GAME);
    refresh_game(nullptr);
    // 2. The comment, and the set-up board.
    if (game_comment[0]) {
        list_write("\n");
        list_write(game_comment);
        listing_column = 0;
    }
    if (game_flags & GF_SET_UP)
        list_board();
    else
        list_write("\n");
    // 3. Every move again: numbers, ".." for a black move that starts a block, diagrams after marks.
    int count = 0;
    while (game_ply < end_ply && redo_move(0)) {
        int a = game_ply - 1;
        const MoveRecord *r = get_move(1);
        refresh_game(nullptr);
        if (count == 0) {
            list_write("\n");
            listing_column = 0;
        }
        char text[MOVE_TEXT_SIZE + 16];
        if (a % 2 == 1) {
            snprintf(text, sizeof text, "%d ", (a + 1) / 2);
            list_write(text);
        } else if (count == 0) {
            snprintf(text, sizeof text, "%d .. ", (a + 1) / 2);
            list_write(text);
        }
        int saved = game_ply;
        game_ply = a;
        const char *move = move_text(r, 0);
        game_ply = saved;
        while (*move == ' ')
            move++;
        size_t n = strcspn(move, " ");
        snprintf(text, sizeof text, "%.*s ", (int)n, move);
        list_write(text);
        count += 1;
        if (r->flags & MF_MARK) {
            list_board();
            count = 0;
        }
    }
    // 4. The final position.
    if (count != 0) list_board();
    list_write("\n");
    restore_game_in_hand();
    listing = nullptr;
    close_written_file(f, name);
}
