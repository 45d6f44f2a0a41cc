// The xboard protocol handler: answers the words it owns, turns the others
// into command codes, and hands moves and console words to the command reader.
//
// Drivers take "Illegal move" as the engine refusing their last move, and some
// take any "Error" line as fatal, so a word gets "Illegal move" only when it
// looks like a move, "Error (unknown command)" when it is plainly no command,
// and silence when it is a word drivers send that needs no action.
#include "frontend/protocol.h"

#include <cctype>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "common/codes.h"
#include "common/log.h"
#include "frontend/commands.h"
#include "frontend/input.h"
#include "frontend/output.h"
#include "notation/game_files.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/budget.h"
#include "search/iterate.h"
#include "search/search_state.h"
#include "search/think.h"

constexpr int WORD_SIZE = 100;         // the first and second word of a line, terminator included
constexpr int SETBOARD_TEXT_START = 9; // "setboard " is nine characters
constexpr int NAME_TEXT_START = 5;     // "name " is five characters
constexpr int ADDED_TIME_SECONDS = 16; // a clock this much fuller means a new control began
constexpr long MAX_PROTOCOL_CENTIS = 2000000000L;
constexpr double MAX_MOVE_SECONDS = 1000000.0;

int new_game_pending = 0;
int auto_reply = 1;
int protocol_version = 1;

static bool features_sent_by_xnew = false; // "xnew" answered: the "protover" after it needs no second line
static bool game_ended = false; // "result" came: no move of the engine's until the game starts again

// The clocks of the last "time" and "otim" (the engine's and the other side's, in ms), until
// the engine next starts to think: only then is it known which side the engine plays.
static long gui_clock_ms[2];
static bool gui_clock_given[2];
static long fixed_move_ms = 0;              // "st": a fixed time per move (0: none)
static int depth_limit = DEEPEST_ITERATION; // "sd"

// Words drivers send that need no action; "draw" declines the offer by silence.
static const char *const silent_words[] = {"draw",     "rating",   "ics",    "random", "computer",
                                           "accepted", "rejected", ".",      "bk",     "memory",
                                           "cores",    "egtpath",  "option", "nps",    "xboard"};

// Words only the console answers: the protocol knows none of them.
static const char *const console_words[] = {"help", "he", "?", "??", "sm", "ev", "mk"};

// Copies the n-th blank-separated word of the line (0 first) into a buffer; false when there is none.
static bool line_word(const char *line, int n, char (&word)[WORD_SIZE]) {
    word[0] = 0;
    const char *p = line;
    for (int i = 0;; i++) {
        while (*p && isspace((unsigned char)*p))
            p++;
        if (!*p) return false;
        const char *start = p;
        while (*p && !isspace((unsigned char)*p))
            p++;
        if (i == n) {
            size_t length = (size_t)(p - start);
            if (length >= WORD_SIZE) length = WORD_SIZE - 1;
            memcpy(word, start, length);
            word[length] = 0;
            return true;
        }
    }
}

// Tells whether the word is one of a list, in either case.
template <size_t N> static bool word_in(const char *word, const char *const (&list)[N]) {
    for (const char *w : list)
        if (strcasecmp(word, w) == 0) return true;
    return false;
}

// Reads a whole decimal number from a word; false when the word is no number or out of low..high.
static bool number_within(const char *word, long low, long high, long *value) {
    long v;
    if (!whole_number(word, &v) || v < low || v > high) return false;
    *value = v;
    return true;
}

// Returns the word as it may be echoed to a GUI: a byte outside printable ASCII becomes '?'.
static const char *printable(const char *word) {
    static char text[WORD_SIZE];
    size_t n = 0;
    for (; word[n] && n < WORD_SIZE - 1; n++)
        text[n] = word[n] >= 0x20 && word[n] < 0x7F ? word[n] : '?';
    text[n] = 0;
    return text;
}

// Sends the protocol's error form.
static void protocol_error(const char *kind, const char *word) {
    console_print("Error (%s): %s\n", kind, printable(word));
}

// Reads the n-th word of the line as a whole number; on failure sends the error form for the command.
static bool number_argument(const char *line, int n, long low, long high, long *value, const char *command) {
    char number[WORD_SIZE];
    if (!line_word(line, n, number)) {
        protocol_error("missing number", command);
        return false;
    }
    if (!number_within(number, low, high, value)) {
        protocol_error("bad number", command);
        return false;
    }
    return true;
}

// Tells whether a word looks like a move: printable ASCII holding a square ('d5h8', 'Nf6',
// 'e2-e9') or a castling word.  A GUI reads "Illegal move" as the engine refusing its move,
// so words that are plainly no move ('foo', a word with a control byte) are unknown commands.
static bool move_shaped(const char *word) {
    static const char *const castling[] = {"O-O", "O-O-O", "0-0", "0-0-0", "OO", "OOO", "00", "000"};
    bool square = false;
    for (size_t i = 0; word[i]; i++) {
        char c = word[i];
        if (c < 0x21 || c > 0x7E) return false;
        if (i > 0 && c >= '1' && c <= '8' && word[i - 1] >= 'a' && word[i - 1] <= 'h') square = true;
    }
    char core[WORD_SIZE];
    copy_text(core, sizeof core, word);
    core[strcspn(core, "+#!?")] = 0;
    return square || word_in(core, castling);
}

// Tells whether the engine is thinking on its own move (not pondering, not analysing).
static bool thinking_on_own_move() {
    return (search_flags & SF_SEARCHING) && !(search_flags & (SF_PONDERING | SF_ANALYZE));
}

// The move step: a console word or a move; with auto_reply an idle engine takes the side to move after it.
static int move_step(const char *word) {
    if (!*word) return 0;
    if (word_in(word, console_words)) {
        protocol_error("unknown command", word);
        return 0;
    }
    int code = pure_coordinate_move(word);
    if (code == 0) code = execute_command(word, nullptr);
    if (code == CMD_DONE) return 0;
    if (code == CMD_HELP || code == CMD_FULL_HELP || code == CMD_SETTINGS || code == CMD_SHOW_MOVES ||
        code == CMD_EVALUATE || code == CMD_MARK) {
        protocol_error("unknown command", word);
        return 0;
    }
    if (code != 0) {
        // The side to move at the end of the last turn is the side this move belongs to.
        bool is_move = !(code & CODE_BITS);
        if (is_move && auto_reply && engine_side == 0 && !(search_flags & SF_ANALYZE) && turn_side)
            engine_side = turn_side->colour ^ (WHITE | BLACK);
        return code;
    }
    if (move_shaped(word))
        console_print("Illegal move: %s\n", printable(word));
    else
        protocol_error("unknown command", word);
    return 0;
}

// "level MOVES MINUTES[:SECONDS] INCREMENT".
static void level_command(const char *line) {
    char base_word[WORD_SIZE], increment_word[WORD_SIZE];
    long moves;
    if (!line_word(line, 2, base_word) || !line_word(line, 3, increment_word)) {
        protocol_error("missing number", "level");
        return;
    }
    if (!number_argument(line, 1, 0, INT_MAX, &moves, "level")) return;
    long minutes = 0, seconds = 0;
    char *colon = strchr(base_word, ':');
    if (colon) *colon = 0;
    if (!number_within(base_word, 0, 100000, &minutes) ||
        (colon && !number_within(colon + 1, 0, 59, &seconds))) {
        protocol_error("bad number", "level");
        return;
    }
    char *end = nullptr;
    double increment = strtod(increment_word, &end);
    if (end == increment_word || *end || !(increment >= 0 && increment <= MAX_MOVE_SECONDS)) {
        protocol_error("bad number", "level");
        return;
    }
    level_moves = moves < 1 || moves > 100 ? SUDDEN_DEATH : (int)moves;
    long total = minutes * 60 + seconds;
    if (total > MAX_CLOCK_SETTING) total = MAX_CLOCK_SETTING;
    level_seconds = (int)total;
    level_increment_ms = (long)(increment * 1000 + 0.5);
    fixed_move_ms = 0; // a time control replaces a fixed time per move
    set_clock_ms(white_side.side_number, level_seconds * 1000L);
    set_clock_ms(black_side.side_number, level_seconds * 1000L);
    int move_seconds = level_seconds / level_moves;
    if (move_seconds < 1) move_seconds = 1;
    log_print("LEVEL: %d moves in %d seconds (%d sec/move)", level_moves, level_seconds, move_seconds);
}

// Returns the side_number of the engine's clock ("time"), or of the other one ("otim").  In
// force mode the engine's clock is the side to move's, which the next "go" gives the engine.
static int engine_clock(bool own) {
    bool engine_white =
        engine_side != 0 ? (engine_side & WHITE) != 0 : !turn_side || turn_side->colour == WHITE;
    return own == engine_white ? white_side.side_number : black_side.side_number;
}

// "time N" / "otim N": a clock in hundredths of a second, kept exactly.
static void clock_line(const char *line, bool own) {
    long centis;
    if (!number_argument(line, 1, LONG_MIN, LONG_MAX, &centis, own ? "time" : "otim")) return;
    if (centis < 0) centis = 0;
    if (centis > MAX_PROTOCOL_CENTIS) centis = MAX_PROTOCOL_CENTIS;
    int side = engine_clock(own);
    long old_ms = clock_left_ms(side);
    set_clock_ms(side, centis * 10);
    gui_clock_ms[own ? 0 : 1] = centis * 10;
    gui_clock_given[own ? 0 : 1] = true;
    long new_ms = clock_left_ms(side);
    // Shown in whole seconds, rounded.
    long old_seconds = (old_ms + 500) / 1000, new_seconds = (new_ms + 500) / 1000;
    log_print(own ? "MY CLOCK: %ld -> %ld" : "YOUR CLOCK: %ld -> %ld", old_seconds, new_seconds);
    if (!own || level_moves > 100 || new_seconds - old_seconds < ADDED_TIME_SECONDS) return;
    // The GUI added time, as at a new control: the moves it covers, rounded, counted in milliseconds.
    long move_ms = level_seconds * 1000L / level_moves;
    if (move_ms < 1) move_ms = 1;
    long moves = (move_ms / 2 + new_ms - old_ms) / move_ms;
    if (moves < 1) moves = 1;
    if (moves > 100) moves = 100;
    log_print("MOVE LIMIT: %d -> %ld", level_moves, moves);
    level_moves = (int)moves;
}

// "st N": N seconds per move (fractions allowed); false when N is no number.
static bool move_time_command(const char *line) {
    char number[WORD_SIZE];
    if (!line_word(line, 1, number)) return false;
    char *end = nullptr;
    double seconds = strtod(number, &end);
    if (end == number || *end || !(seconds > 0 && seconds <= MAX_MOVE_SECONDS)) return false;
    fixed_move_ms = (long)(seconds * 1000 + 0.5);
    if (fixed_move_ms < 1) fixed_move_ms = 1;
    return true;
}

// "sd N": the deepest iteration.
static void depth_command(const char *line) {
    long depth;
    if (!number_argument(line, 1, LONG_MIN, LONG_MAX, &depth, "sd")) return;
    if (depth < 1) depth = 1;
    if (depth > DEEPEST_ITERATION) depth = DEEPEST_ITERATION;
    depth_limit = (int)depth;
}

// "hint": while pondering, the predicted reply; otherwise the reply the last search expects.
static void hint_command() {
    const MoveRecord *hint = nullptr;
    if ((search_flags & SF_PONDERING) && !(search_flags & SF_ANALYZE)) {
        if (root_ply >= 1 && root_ply <= MAX_PLY) hint = ply_move[root_ply - 1];
    } else if (!(search_flags & SF_SEARCHING) && engine_side != 0 && !(engine_side & turn_side->colour)) {
        int slot = find_game_move(ponder_move.from, ponder_move.to, ponder_move.flags);
        if (slot) hint = move_stack[slot];
    }
    if (!hint || !hint->from || !hint->to || (hint->flags & MF_NONE)) return;
    console_print("Hint: %s\n", move_text(hint, 0));
}

SearchLimits protocol_limits() {
    // The clocks of the last "time" and "otim" belong to the side the engine plays when it
    // thinks on its move; a ponder or analysis search leaves them for that.
    const SideRecord *sides[2] = {side_to_move, opponent};
    for (int i = 0; i < 2 && (engine_side & side_to_move->colour); i++) {
        if (!gui_clock_given[i]) continue;
        gui_clock_given[i] = false;
        set_clock_ms(sides[i]->side_number, gui_clock_ms[i]);
    }
    SearchLimits limits = game_clock_limits();
    limits.move_time_ms = fixed_move_ms;
    limits.depth = depth_limit;
    return limits;
}

bool quit_requested = false;

// Holds back the signals that end a process, so that what follows "quit" cannot cut its save short.
static void hold_end_signals() {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGHUP);
    sigprocmask(SIG_BLOCK, &block, nullptr);
}

void protocol_quit() {
    hold_end_signals();
    if (save_on_quit) {
        copy_text(file_base, sizeof file_base, engine_name);
        copy_text(file_ext, sizeof file_ext, ".PGN");
        int saved_side = engine_side;
        engine_side = last_engine_colour;
        save_game();
        engine_side = saved_side;
    }
    end_program();
}

int protocol_command(const char *line) {
    // The first line after "new" gives the engine black.
    if (new_game_pending) {
        engine_side = black_side.colour;
        new_game_pending = 0;
    }
    char word[WORD_SIZE];
    if (!line_word(line, 0, word)) return 0;
    char second[WORD_SIZE];
    bool has_second = line_word(line, 1, second);

    if (word_in(word, silent_words)) return 0;
    if (strcasecmp(word, "protover") != 0) features_sent_by_xnew = false;
    if (strcasecmp(word, "protover") == 0 || strcasecmp(word, "xnew") == 0) {
        long version;
        bool xnew = strcasecmp(word, "xnew") == 0;
        if (xnew)
            protocol_version = 2;
        else if (has_second && number_within(second, 0, INT_MAX, &version))
            protocol_version = (int)version;
        // "xnew" then "protover 2" is one announcement: one feature line.
        bool repeated = !xnew && features_sent_by_xnew;
        features_sent_by_xnew = xnew && protocol_version >= 2;
        if (protocol_version >= 2 && !repeated)
            console_print("feature myname=\"%s\" variants=\"normal\" ping=1 reuse=1 san=1 setboard=1 time=1 "
                          "analyze=1 colors=0 draw=0 name=1 pause=0 sigint=0 usermove=0 done=1\n",
                          engine_name);
        return 0;
    }
    if (strcasecmp(word, "new") == 0) {
        new_game_pending = 1;
        auto_reply = 1;
        depth_limit = DEEPEST_ITERATION;
        memset(&ponder_move, 0, sizeof ponder_move); // no reply is expected from the last game
        game_result[0] = 0;
        game_ended = false;
        gui_clock_given[0] = gui_clock_given[1] = false;
        return CMD_NEW_GAME;
    }
    if (strcasecmp(word, "name") == 0) {
        const char *name = line + (strlen(line) > NAME_TEXT_START ? NAME_TEXT_START : strlen(line));
        while (*name && isspace((unsigned char)*name))
            name++;
        if (*name) {
            copy_text(opponent_name, sizeof opponent_name, name);
            opponent_name[strcspn(opponent_name, "\r\n")] = 0;
        }
        return 0;
    }
    if (strcasecmp(word, "quit") == 0) {
        // A search has moved the board: it unwinds first (within a node), then the main loop saves.
        if (!(search_flags & SF_SEARCHING)) protocol_quit();
        hold_end_signals();
        quit_requested = true;
        return CMD_EXIT;
    }
    if (strcasecmp(word, "force") == 0) {
        auto_reply = 0;
        return CMD_STOP;
    }
    if (strcasecmp(word, "go") == 0) {
        if (search_flags & SF_ANALYZE) return 0; // analysis never plays a move
        if (game_ended) return 0;                // the game has its result
        auto_reply = 1;
        return CMD_YOUR_MOVE;
    }
    if (strcasecmp(word, "level") == 0) {
        level_command(line);
        return 0;
    }
    if (strcasecmp(word, "time") == 0 || strcasecmp(word, "otim") == 0) {
        clock_line(line, strcasecmp(word, "time") == 0);
        return 0;
    }
    if (strcasecmp(word, "st") == 0 && move_time_command(line)) return 0;
    if (strcasecmp(word, "sd") == 0) {
        depth_command(line);
        return 0;
    }
    if (strcasecmp(word, "usermove") == 0) {
        if (!has_second) {
            protocol_error("missing move", "usermove");
            return 0;
        }
        return move_step(second);
    }
    if (strcmp(word, "?") == 0) return thinking_on_own_move() ? CMD_YOUR_MOVE : 0;
    if (strcasecmp(word, "undo") == 0 || strcasecmp(word, "remove") == 0) {
        game_ended = false; // a retracted move reopens the game
        return strcasecmp(word, "undo") == 0 ? CMD_TAKE_BACK : CMD_UNDO;
    }
    if (strcasecmp(word, "ping") == 0) {
        long n;
        if (number_argument(line, 1, LONG_MIN, LONG_MAX, &n, "ping")) console_print("pong %ld\n", n);
        return 0;
    }
    if (strcasecmp(word, "hint") == 0) {
        hint_command();
        return 0;
    }
    if (strcasecmp(word, "post") == 0 || strcasecmp(word, "nopost") == 0) {
        if (strcasecmp(word, "post") == 0)
            game_flags |= GF_POST;
        else
            game_flags &= ~GF_POST;
        return 0;
    }
    if (strcasecmp(word, "result") == 0) {
        // The engine's part in the game is over: it neither answers moves nor plays on "go".
        copy_text(game_result, sizeof game_result, has_second ? second : "");
        auto_reply = 0;
        game_ended = true;
        return CMD_STOP;
    }
    if (strcasecmp(word, "setboard") == 0) {
        char text[LINE_SIZE + 4] = "PO ";
        size_t length = strlen(line);
        if (!has_second) {
            console_print("telluser Illegal position\n");
            return 0;
        }
        copy_text(text + 3, sizeof text - 3,
                  line + (length > SETBOARD_TEXT_START ? SETBOARD_TEXT_START : length));
        int code = parse_command(text);
        if (code == 0) {
            console_print("telluser Illegal position\n");
            return 0;
        }
        // A set-up is no move to answer: the engine waits for "go" (or the GUI's move).
        engine_side = 0;
        game_ended = false;
        return code;
    }
    if (strcasecmp(word, "hard") == 0) {
        game_flags |= GF_PONDER;
        return 0;
    }
    if (strcasecmp(word, "easy") == 0) {
        game_flags &= ~GF_PONDER; // a running ponder search then stands down at its next node
        return 0;
    }
    if (strcasecmp(word, "analyze") == 0) {
        search_flags |= SF_ANALYZE;
        return CMD_STOP; // the engine plays neither side; the input wait starts the analysis
    }
    if (strcasecmp(word, "exit") == 0) {
        if (!(search_flags & SF_ANALYZE)) return 0;
        search_flags &= ~SF_ANALYZE;
        if (search_flags & SF_PONDERING) search_flags |= SF_ABORT;
        return 0;
    }
    return move_step(word);
}
