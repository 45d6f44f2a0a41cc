// The xboard protocol: the handler that answers the words it owns, turns the others into
// command codes and hands moves and console words to the command reader, and the writers of
// the protocol's forms of the engine's move, the results and the thinking lines.
//
// Drivers take "Illegal move" as the engine refusing their last move, and some
// take any "Error" line as fatal, so a word gets "Illegal move" only when it
// looks like a move, "Error (unknown command)" when it is plainly no command,
// and silence when it is a word drivers send that needs no action.
#include "frontend/protocol.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <strings.h>

#include "common/codes.h"
#include "common/log.h"
#include "common/words.h"
#include "frontend/commands.h"
#include "frontend/dispatch.h"
#include "frontend/output.h"
#include "frontend/posix.h"
#include "notation/forsyth.h"
#include "notation/game_files.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/best_lines.h"
#include "search/budget.h"
#include "search/clock.h"
#include "search/hash_table.h"
#include "search/iterate.h"
#include "search/levels.h"
#include "search/profile.h"
#include "search/search_state.h"
#include "search/think.h"

constexpr int WORD_SIZE = 100;         // a word echoed to the GUI keeps at most 99 characters
constexpr int ADDED_TIME_SECONDS = 16; // a clock this much fuller means a new control began
constexpr long MAX_PROTOCOL_CENTIS = 2000000000L;
constexpr long MAX_MOVE_MS = 1000000000L; // a million seconds
constexpr long MAX_LEVEL_MINUTES = 100000;
constexpr long LAST_SECOND = 59;
constexpr int MAX_RESIGN_PAWNS = 100; // the Resign option's range: pawns down, 0 for never
// A mate in N moves is shown as this plus N.
constexpr int PROTOCOL_MATE_BASE = 100000;

int new_game_pending = 0;
int auto_reply = 1;
int last_engine_colour = 0;

static int protocol_version = 1;
static bool features_sent_by_xnew = false; // "xnew" answered: the "protover" after it needs no second line
static bool game_ended = false; // "result" came: no move of the engine's until the game starts again

// The clocks of the last "time" and "otim" (the engine's and the other side's, in ms), until
// the engine next starts to think: only then is it known which side the engine plays.
static long gui_clock_ms[2];
static bool gui_clock_given[2];
static long fixed_move_ms = 0;              // "st": a fixed time per move (0: none)
static int depth_limit = DEEPEST_ITERATION; // "sd"

// ---- The words ----------------------------------------------------------------

// The words the protocol answers, each with the number of its handler in run_word.
constexpr int PW_SILENT = 1, PW_PROTOVER = 2, PW_NEW = 3, PW_NAME = 4, PW_QUIT = 5, PW_FORCE = 6, PW_GO = 7,
              PW_LEVEL = 8, PW_TIME = 9, PW_OTIM = 10, PW_ST = 11, PW_SD = 12, PW_USERMOVE = 13,
              PW_MOVE_NOW = 14, PW_UNDO = 15, PW_REMOVE = 16, PW_PING = 17, PW_HINT = 18, PW_POST = 19,
              PW_NOPOST = 20, PW_RESULT = 21, PW_SETBOARD = 22, PW_HARD = 23, PW_EASY = 24, PW_ANALYZE = 25,
              PW_EXIT = 26, PW_CONSOLE_ONLY = 27, PW_STATUS = 28, PW_MEMORY = 29, PW_OPTION = 30;

struct ProtocolWord {
    const char *word;
    int handler;
};

// Searched in this order for the first word equal to the line's first word (in any case;
// "?" exactly).  "draw" declines the offer by silence; the console-only words are no
// protocol words.
static const ProtocolWord protocol_words[] = {
    {"xboard", PW_SILENT},
    {"draw", PW_SILENT},
    {"rating", PW_SILENT},
    {"ics", PW_SILENT},
    {"random", PW_SILENT},
    {"computer", PW_SILENT},
    {"accepted", PW_SILENT},
    {"rejected", PW_SILENT},
    {".", PW_STATUS},
    {"bk", PW_SILENT},
    {"memory", PW_MEMORY},
    {"cores", PW_SILENT},
    {"egtpath", PW_SILENT},
    {"option", PW_OPTION},
    {"nps", PW_SILENT},
    {"protover", PW_PROTOVER},
    {"xnew", PW_PROTOVER},
    {"new", PW_NEW},
    {"name", PW_NAME},
    {"quit", PW_QUIT},
    {"force", PW_FORCE},
    {"go", PW_GO},
    {"level", PW_LEVEL},
    {"time", PW_TIME},
    {"otim", PW_OTIM},
    {"st", PW_ST},
    {"sd", PW_SD},
    {"usermove", PW_USERMOVE},
    {"?", PW_MOVE_NOW},
    {"undo", PW_UNDO},
    {"remove", PW_REMOVE},
    {"ping", PW_PING},
    {"hint", PW_HINT},
    {"post", PW_POST},
    {"nopost", PW_NOPOST},
    {"result", PW_RESULT},
    {"setboard", PW_SETBOARD},
    {"hard", PW_HARD},
    {"easy", PW_EASY},
    {"analyze", PW_ANALYZE},
    {"exit", PW_EXIT},
    {"help", PW_CONSOLE_ONLY},
    {"he", PW_CONSOLE_ONLY},
    {"??", PW_CONSOLE_ONLY},
    {"sm", PW_CONSOLE_ONLY},
    {"ev", PW_CONSOLE_ONLY},
    {"mk", PW_CONSOLE_ONLY},
};

// Returns the handler number of a protocol word, 0 for a word the move step reads.
static int word_handler(const char *word) {
    for (const ProtocolWord &row : protocol_words) {
        bool exact = row.word[0] == '?';
        if (exact ? strcmp(word, row.word) == 0 : strcasecmp(word, row.word) == 0) return row.handler;
    }
    return 0;
}

// ---- Answers ------------------------------------------------------------------

// Returns the word as it may be echoed to a GUI: a byte outside printable ASCII becomes '?',
// and the word is cut to 99 characters.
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

// Reads the next word of the arguments as a number under the policy (a clamped value counts
// under NUMBER_CLAMP); on failure sends the error form for the command ("missing number",
// "bad number").
static bool number_or_error(char **p, long low, long high, unsigned policy, long *value,
                            const char *command) {
    const char *word = cut_word(p);
    int read = parse_number(word, low, high, policy, value);
    if (read == NUMBER_OK || (read == NUMBER_RANGE && (policy & NUMBER_CLAMP))) return true;
    protocol_error(read == NUMBER_MISSING ? "missing number" : "bad number", command);
    return false;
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
    for (const char *w : castling)
        if (strcasecmp(core, w) == 0) return true;
    return square;
}

// Tells whether the engine is thinking on its own move (not pondering, not analysing).
static bool thinking_on_own_move() {
    return (search_flags & SF_SEARCHING) && !(search_flags & (SF_PONDERING | SF_ANALYZE));
}

// The move step: a console word or a move; with auto_reply an idle engine takes the side to move after it.
static int move_step(const char *word) {
    if (!*word) return 0;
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

// ---- The handlers ---------------------------------------------------------------

// "protover N" / "xnew": the version, and from version 2 the feature line.
static int protover_word(const char *word, char *p) {
    long version;
    bool xnew = strcasecmp(word, "xnew") == 0;
    if (xnew)
        protocol_version = 2;
    else if (parse_number(cut_word(&p), 0, INT_MAX, NUMBER_WHOLE, &version) == NUMBER_OK)
        protocol_version = (int)version;
    // "xnew" then "protover 2" is one announcement: one feature line.
    bool repeated = !xnew && features_sent_by_xnew;
    features_sent_by_xnew = xnew && protocol_version >= 2;
    if (protocol_version < 2 || repeated) return 0;
    // The features, then the options a GUI shows in its engine settings, then done=1.
    console_print("feature myname=\"%s\" variants=\"normal\" ping=1 reuse=1 san=1 setboard=1 time=1 "
                  "analyze=1 colors=0 draw=0 name=1 pause=0 sigint=0 usermove=0 memory=1\n",
                  engine_name);
    int resign_pawns = resign_threshold <= NEVER_RESIGN ? 0 : -resign_threshold / PAWN_VALUE;
    console_print("feature option=\"Resign -spin %d 0 %d\"\n",
                  resign_pawns < MAX_RESIGN_PAWNS ? resign_pawns : MAX_RESIGN_PAWNS, MAX_RESIGN_PAWNS);
    console_print("feature option=\"Book -check %d\"\n", (game_flags & GF_BOOK) ? 1 : 0);
    console_print("feature option=\"MultiPV -spin %d 1 %d\"\n", multi_pv, MAX_MULTI_PV);
    console_print("feature option=\"Clear Hash -button\"\n");
    console_print("feature option=\"Limit Strength -check %d\"\n", level_on ? 1 : 0);
    console_print("feature option=\"Elo -spin %d %d %d\"\n", level_elo, LEVEL_MIN_ELO, LEVEL_MAX_ELO);
    // The current profile is the combo's default (a tester's mask a third choice).
    const char *profile = search_profile_name();
    bool strong = strcmp(profile, "strong") == 0, named = strong || strcmp(profile, "classic") == 0;
    console_print("feature option=\"Search -combo %sclassic /// %sstrong%s%s\"\n",
                  strong || !named ? "" : "*", strong ? "*" : "", named ? "" : " /// *",
                  named ? "" : profile);
    console_print("feature done=1\n");
    return 0;
}

// "new": a new game, in which the engine takes black at the next line.
static int new_word() {
    new_game_pending = 1;
    auto_reply = 1;
    depth_limit = DEEPEST_ITERATION;
    memset(&ponder_move, 0, sizeof ponder_move); // no reply is expected from the last game
    game_result[0] = 0;
    game_ended = false;
    gui_clock_given[0] = gui_clock_given[1] = false;
    return CMD_NEW_GAME;
}

// "name NAME": the opponent's name, the rest of the line.
static int name_word(char *p) {
    if (const char *name = rest_of_line(p)) copy_text(opponent_name, sizeof opponent_name, name);
    return 0;
}

// Holds back the signals that end a process, so that what follows "quit" cannot cut its save short.
static void hold_end_signals() {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGHUP);
    sigprocmask(SIG_BLOCK, &block, nullptr);
}

// "quit": at once, or once a search has unwound (it has moved the board); nothing else held
// back runs before it.
static int quit_word() {
    if (!(search_flags & SF_SEARCHING)) protocol_quit();
    hold_end_signals();
    drop_deferred_lines();
    return defer_line(READ_BY_PROTOCOL, "quit", CMD_EXIT);
}

// "go": the engine plays the side to move; never while analysing or after the result.
static int go_word() {
    if ((search_flags & SF_ANALYZE) || game_ended) return 0;
    auto_reply = 1;
    return CMD_YOUR_MOVE;
}

// "level MOVES MINUTES[:SECONDS] INCREMENT".
static int level_word(char *p) {
    char *moves_word = cut_word(&p), *base_word = cut_word(&p), *increment_word = cut_word(&p);
    if (!base_word || !increment_word) {
        protocol_error("missing number", "level");
        return 0;
    }
    long moves, minutes = 0, seconds = 0, increment_ms;
    if (!number_or_error(&moves_word, 0, INT_MAX, NUMBER_WHOLE, &moves, "level")) return 0;
    char *colon = strchr(base_word, ':');
    if (colon) *colon = 0;
    if (parse_number(base_word, 0, MAX_LEVEL_MINUTES, NUMBER_WHOLE, &minutes) != NUMBER_OK ||
        (colon && parse_number(colon + 1, 0, LAST_SECOND, NUMBER_WHOLE, &seconds) != NUMBER_OK) ||
        parse_number(increment_word, 0, MAX_MOVE_MS, NUMBER_WHOLE | NUMBER_THOUSANDTHS, &increment_ms) !=
            NUMBER_OK) {
        protocol_error("bad number", "level");
        return 0;
    }
    level_moves = moves < 1 || moves > 100 ? SUDDEN_DEATH : (int)moves;
    long total = minutes * 60 + seconds;
    if (total > MAX_CLOCK_SETTING) total = MAX_CLOCK_SETTING;
    level_seconds = (int)total;
    level_increment_ms = increment_ms;
    fixed_move_ms = 0; // a time control replaces a fixed time per move
    set_clock_ms(white_side.side_number, level_seconds * 1000L);
    set_clock_ms(black_side.side_number, level_seconds * 1000L);
    int move_seconds = level_seconds / level_moves;
    if (move_seconds < 1) move_seconds = 1;
    log_print("LEVEL: %d moves in %d seconds (%d sec/move)", level_moves, level_seconds, move_seconds);
    return 0;
}

// Returns the side_number of the engine's clock ("time"), or of the other one ("otim").  In
// force mode the engine's clock is the side to move's, which the next "go" gives the engine.
static int engine_clock(bool own) {
    bool engine_white =
        engine_side != 0 ? (engine_side & WHITE) != 0 : !turn_side || turn_side->colour == WHITE;
    return own == engine_white ? white_side.side_number : black_side.side_number;
}

// "time N" / "otim N": a clock in hundredths of a second, kept exactly.
static int clock_word(char *p, bool own) {
    long centis;
    if (!number_or_error(&p, 0, MAX_PROTOCOL_CENTIS, NUMBER_WHOLE | NUMBER_CLAMP, &centis,
                         own ? "time" : "otim"))
        return 0;
    int side = engine_clock(own);
    long old_ms = clock_left_ms(side);
    set_clock_ms(side, centis * 10);
    gui_clock_ms[own ? 0 : 1] = centis * 10;
    gui_clock_given[own ? 0 : 1] = true;
    long new_ms = clock_left_ms(side);
    // Shown in whole seconds, rounded.
    long old_seconds = (old_ms + 500) / 1000, new_seconds = (new_ms + 500) / 1000;
    log_print(own ? "MY CLOCK: %ld -> %ld" : "YOUR CLOCK: %ld -> %ld", old_seconds, new_seconds);
    if (!own || level_moves > 100 || new_seconds - old_seconds < ADDED_TIME_SECONDS) return 0;
    // The GUI added time, as at a new control: the moves it covers, rounded, counted in milliseconds.
    long move_ms = level_seconds * 1000L / level_moves;
    if (move_ms < 1) move_ms = 1;
    long moves = (move_ms / 2 + new_ms - old_ms) / move_ms;
    if (moves < 1) moves = 1;
    if (moves > 100) moves = 100;
    log_print("MOVE LIMIT: %d -> %ld", level_moves, moves);
    level_moves = (int)moves;
    return 0;
}

// "st N": N seconds per move (fractions allowed); without a usable number "st" is the console's stop.
static int st_word(const char *word, char *p) {
    long ms;
    if (parse_number(cut_word(&p), 1, MAX_MOVE_MS, NUMBER_WHOLE | NUMBER_THOUSANDTHS, &ms) != NUMBER_OK)
        return move_step(word);
    fixed_move_ms = ms;
    return 0;
}

// "sd N": the deepest iteration.
static int sd_word(char *p) {
    long depth;
    if (number_or_error(&p, 1, DEEPEST_ITERATION, NUMBER_WHOLE | NUMBER_CLAMP, &depth, "sd"))
        depth_limit = (int)depth;
    return 0;
}

// "usermove MOVE".
static int usermove_word(char *p) {
    const char *move = cut_word(&p);
    if (move) return move_step(move);
    protocol_error("missing move", "usermove");
    return 0;
}

// "undo" and "remove": one move or two taken back; a retracted move reopens the game.
static int take_back_word(int code) {
    game_ended = false;
    return code;
}

// "ping N": answered at once, also during a search.
static int ping_word(char *p) {
    long n;
    if (number_or_error(&p, LONG_MIN, LONG_MAX, NUMBER_WHOLE, &n, "ping")) console_print("pong %ld\n", n);
    return 0;
}

// "hint": while pondering, the predicted reply; otherwise the reply the last search expects.
static int hint_word() {
    const MoveRecord *hint = nullptr;
    if ((search_flags & SF_PONDERING) && !(search_flags & SF_ANALYZE)) {
        if (root_ply >= 1 && root_ply <= MAX_PLY) hint = ply_move[root_ply - 1];
    } else if (!(search_flags & SF_SEARCHING) && engine_side != 0 && !(engine_side & turn_side->colour)) {
        int slot = find_game_move(ponder_move.from, ponder_move.to, ponder_move.flags);
        if (slot) hint = move_stack[slot];
    }
    if (!hint || !hint->from || !hint->to || (hint->flags & MF_NONE)) return 0;
    console_print("Hint: %s\n", move_text(hint, 0));
    return 0;
}

// Sets or clears a game flag; 0.
static int flag_word(uint32_t flag, bool on) {
    if (on)
        game_flags |= flag;
    else
        game_flags &= ~flag; // without GF_PONDER a running ponder search stands down at its next node
    return 0;
}

// "result RESULT {COMMENT}": the engine's part in the game is over: it neither answers moves
// nor plays on "go".
static int result_word(char *p) {
    const char *result = cut_word(&p);
    copy_text(game_result, sizeof game_result, result ? result : "");
    auto_reply = 0;
    game_ended = true;
    return CMD_STOP;
}

// "setboard FEN": the set-up with the FEN's fields; a set-up is no move to answer, so the
// engine waits for "go" (or the GUI's move).  During a search it waits for the search's end.
static int setboard_word(const char *line, char *p) {
    const char *fen = rest_of_line(p);
    if (!fen) {
        console_print("telluser Illegal position\n");
        return 0;
    }
    if (search_flags & SF_SEARCHING) return defer_line(READ_BY_PROTOCOL, line, CMD_POSITION);
    int code = set_up_from_fen(fen, true);
    if (code == 0) {
        console_print("telluser Illegal position\n");
        return 0;
    }
    engine_side = 0;
    game_ended = false;
    return code;
}

// ".": the state of a running analysis, "stat01: TIME NODES DEPTH LEFT TOTAL MOVE" (time in
// hundredths, the root moves left to search and in all, the one being searched); else nothing.
static int status_word() {
    if (!(search_flags & SF_ANALYZE) || !(search_flags & SF_SEARCHING)) return 0;
    int total = ply_count[root_ply], searched = root_cursor - root_list_base;
    if (searched < 1) searched = 1;
    if (searched > total) searched = total;
    const MoveRecord *m = move_stack[root_list_base + searched];
    console_print("stat01: %ld %ld %d %d %d %s\n", clock_left_ms(0) / 10, stat_srch, iteration_depth,
                  total - searched, total, coordinate_text(full_code_of(m)));
    return 0;
}

// "memory N": the table gets N megabytes, sized as HT sizes it (after a running search).
static int memory_word(char *p) {
    long megabytes;
    if (!number_or_error(&p, 1, HASH_MAX_MEGABYTES, NUMBER_WHOLE | NUMBER_CLAMP, &megabytes, "memory"))
        return 0;
    char number[24];
    snprintf(number, sizeof number, "%ld", megabytes);
    log_print("HASH SIZE: %ld", megabytes);
    execute_command("ht", number);
    return 0;
}

// Reads a spin option's value, clamped into low..high; false for no number at all.
static bool spin_value(const char *value, long low, long high, long *n) {
    int read = parse_number(value, low, high, NUMBER_WHOLE | NUMBER_CLAMP, n);
    return read == NUMBER_OK || read == NUMBER_RANGE || read == NUMBER_OVERFLOW;
}

// "option NAME=VALUE" (a button: "option NAME"): an engine setting from the GUI's dialog.
static int option_word(const char *line, char *p) {
    char *text = rest_of_line(p);
    if (!text) return 0;
    char *value = strchr(text, '=');
    if (value) *value++ = 0;
    long n;
    if (strcasecmp(text, "Resign") == 0) {
        if (!spin_value(value, 0, MAX_RESIGN_PAWNS, &n)) return 0;
        resign_threshold = n == 0 ? NEVER_RESIGN : (int)-(n * PAWN_VALUE);
    } else if (strcasecmp(text, "Book") == 0) {
        if (parse_number(value, 0, 1, NUMBER_WHOLE, &n) == NUMBER_OK) flag_word(GF_BOOK, n == 1);
    } else if (strcasecmp(text, "MultiPV") == 0) {
        if (spin_value(value, 1, MAX_MULTI_PV, &n)) set_multi_pv(n);
    } else if (strcasecmp(text, "Limit Strength") == 0) {
        if (parse_number(value, 0, 1, NUMBER_WHOLE, &n) == NUMBER_OK) level_on = n == 1;
    } else if (strcasecmp(text, "Elo") == 0) {
        if (spin_value(value, LEVEL_MIN_ELO, LEVEL_MAX_ELO, &n)) set_level_elo(n);
    } else if (strcasecmp(text, "Clear Hash") == 0) {
        // The table is the running search's until it ends.
        if (search_flags & SF_SEARCHING) return defer_line(READ_BY_PROTOCOL, line, 0);
        hash_mark_empty();
    } else if (strcasecmp(text, "Search") == 0 && value) {
        // A running search (a ponder, an analysis) keeps the profile it started with.
        if (search_flags & SF_SEARCHING) return defer_line(READ_BY_PROTOCOL, line, 0);
        if (!set_search_profile(value)) log_print("OPTION IGNORED: Search=%s", value);
    } else {
        log_print("OPTION IGNORED: %s", text);
    }
    return 0;
}

// "analyze": the engine plays neither side; the input wait starts the analysis.
static int analyze_word() {
    search_flags |= SF_ANALYZE;
    return CMD_STOP;
}

// "exit": the analysis ends.
static int exit_word() {
    if (!(search_flags & SF_ANALYZE)) return 0;
    search_flags &= ~SF_ANALYZE;
    if (search_flags & SF_PONDERING) search_flags |= SF_ABORT;
    return 0;
}

// Runs the handler of a protocol word; the code of the line.
static int run_word(int handler, const char *line, const char *word, char *p) {
    switch (handler) {
    case PW_SILENT:
        return 0;
    case PW_PROTOVER:
        return protover_word(word, p);
    case PW_NEW:
        return new_word();
    case PW_NAME:
        return name_word(p);
    case PW_QUIT:
        return quit_word();
    case PW_FORCE:
        auto_reply = 0;
        return CMD_STOP;
    case PW_GO:
        return go_word();
    case PW_LEVEL:
        return level_word(p);
    case PW_TIME:
        return clock_word(p, true);
    case PW_OTIM:
        return clock_word(p, false);
    case PW_ST:
        return st_word(word, p);
    case PW_SD:
        return sd_word(p);
    case PW_USERMOVE:
        return usermove_word(p);
    case PW_MOVE_NOW:
        return thinking_on_own_move() ? CMD_YOUR_MOVE : 0;
    case PW_UNDO:
        return take_back_word(CMD_TAKE_BACK);
    case PW_REMOVE:
        return take_back_word(CMD_UNDO);
    case PW_PING:
        return ping_word(p);
    case PW_HINT:
        return hint_word();
    case PW_POST:
        return flag_word(GF_POST, true);
    case PW_NOPOST:
        return flag_word(GF_POST, false);
    case PW_RESULT:
        return result_word(p);
    case PW_SETBOARD:
        return setboard_word(line, p);
    case PW_HARD:
        return flag_word(GF_PONDER, true);
    case PW_EASY:
        return flag_word(GF_PONDER, false);
    case PW_ANALYZE:
        return analyze_word();
    case PW_EXIT:
        return exit_word();
    case PW_STATUS:
        return status_word();
    case PW_MEMORY:
        return memory_word(p);
    case PW_OPTION:
        return option_word(line, p);
    case PW_CONSOLE_ONLY:
        protocol_error("unknown command", word);
        return 0;
    default:
        return move_step(word);
    }
}

int protocol_command(const char *line) {
    // The first line after "new" gives the engine black.
    if (new_game_pending) {
        engine_side = black_side.colour;
        new_game_pending = 0;
    }
    static char words[LINE_SIZE];
    copy_text(words, sizeof words, line);
    char *p = words;
    const char *word = cut_word(&p);
    if (!word) return 0;
    int handler = word_handler(word);
    if (handler != PW_PROTOVER && handler != PW_SILENT) features_sent_by_xnew = false;
    return run_word(handler, line, word, p);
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

// ---- The writers ------------------------------------------------------------------

// The result of each game state the protocol claims; "" for the states it does not.
static const char *const protocol_status[STATE_CODES] = {"", "", "",          "",    "checkmate",
                                                         "", "", "stalemate", "draw"};

void protocol_status_line(int code) {
    const char *text = code >= 0 && code < STATE_CODES ? protocol_status[code] : "";
    if (*text) {
        if (code == last_status) return;
        const char *result = code == STATE_ENGINE_MATES ? (engine_side == WHITE ? "1-0" : "0-1") : "1/2-1/2";
        console_print("%s {%s}\n", result, text);
        last_status = code;
        return;
    }
    if (code == STATE_AFTER_ENGINE_MOVE && resign_flag)
        console_print(engine_side == WHITE ? "0-1 {white resigns}\n" : "1-0 {black resigns}\n");
    else
        last_status = 0;
}

void protocol_engine_move(const MoveRecord *rec) {
    char from[SQUARE_TEXT_SIZE];
    memcpy(from, square_text(rec->from), sizeof from);
    char promotion[3] = "";
    if (char promoted = promotion_letter(rec->flags)) promotion[0] = '=', promotion[1] = promoted;
    console_print("move %s%s%s\n", from, square_text(rec->to), promotion);
    last_engine_colour = side_to_move->colour;
}

int protocol_score(int score) {
    // Mates as GUIs read them: 100000 + N for a mate in N moves, -100000 - N when mated.
    int magnitude = score < 0 ? -score : score;
    if (magnitude > MATE_THRESHOLD) {
        int moves = (MATE_SCORE - magnitude) / 2;
        if (moves < 1) moves = 1;
        return score > 0 ? PROTOCOL_MATE_BASE + moves : -PROTOCOL_MATE_BASE - moves;
    }
    return score * 100 / PAWN_VALUE;
}

// Writes the head of a thinking line: depth score time (hundredths) nodes [number:] [(predicted)].
static void thinking_head(char (&line)[THINKING_LINE_SIZE], int depth, int number, int shown, long ms,
                          bool pondering) {
    int length = snprintf(line, sizeof line, "%d %d %ld %ld ", depth, shown, ms / 10, stat_srch);
    if (number != 0) length += snprintf(line + length, sizeof line - length, "%02d:", number);
    const MoveRecord *predicted = pondering && root_ply >= 1 ? ply_move[root_ply - 1] : nullptr;
    if (predicted && predicted->from && predicted->to)
        snprintf(line + length, sizeof line - length, "(%s) ", coordinate_text(full_code_of(predicted)));
}

void protocol_thinking(int depth, int number, int shown, long ms, bool pondering) {
    char line[THINKING_LINE_SIZE];
    thinking_head(line, depth, number, shown, ms, pondering);
    append_root_pv(line, false);
    write_thinking_line(line);
}

void protocol_best_line(int number, int depth, int score, const uint32_t *moves, int count, long ms,
                        bool pondering) {
    char line[THINKING_LINE_SIZE];
    thinking_head(line, depth, number, protocol_score(score), ms, pondering);
    append_variation(line, moves, count, false);
    console_write(line);
    console_write("\n");
}
