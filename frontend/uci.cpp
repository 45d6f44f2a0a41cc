// The UCI front end: the handshake and options, the position set-up, "go" with its limits
// handed to the search, stop and ponderhit, and the UCI forms of the engine's move and of the
// thinking lines.
#include "frontend/uci.h"

#include <cctype>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "common/codes.h"
#include "common/log.h"
#include "common/words.h"
#include "frontend/commands.h"
#include "frontend/dispatch.h"
#include "frontend/main_loop.h"
#include "frontend/output.h"
#include "frontend/posix.h"
#include "notation/forsyth.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/move_stack.h"
#include "position/movegen.h"
#include "search/best_lines.h"
#include "search/budget.h"
#include "search/clock.h"
#include "search/hash_table.h"
#include "search/iterate.h"
#include "search/levels.h"
#include "search/profile.h"
#include "search/search_state.h"
#include "search/statistics.h"

constexpr const char *UCI_AUTHOR = "the ZORNET developers";
constexpr long DEFAULT_MOVE_OVERHEAD_MS = 30; // the GUI's and the pipe's share of every clock
constexpr long MAX_MOVE_OVERHEAD_MS = 5000;
constexpr long CURRENT_MOVE_PERIOD_MS = 1000;
constexpr int OPTION_TEXT_SIZE = 64; // an option's name or value; longer ones are cut
constexpr int INFO_SIZE = 1024;      // an info line: the head and a variation of PV_ROWS moves
constexpr int MOVE_SIZE = 6;         // "e7e8q" and the terminator

// What a "go" asked for: a search that ends by itself, or one that waits for "stop"
// ("infinite") or for "ponderhit" or "stop" ("ponder") before it names its move.
constexpr int GO_TIMED = 0;
constexpr int GO_PONDER = 1;
constexpr int GO_INFINITE = 2;

bool uci_mode = false;

static int go_kind = GO_TIMED;
static bool answer_due = false;     // a "go" has not had its bestmove yet
static bool answer_held = false;    // its bestmove waits for "stop" or "ponderhit"
static bool answer_waiting = false; // the held bestmove is written in held_answer
static char held_answer[BEST_MOVE_SIZE];
static char words[UCI_LINE_SIZE];         // the line being read, cut into words
static char pending_moves[UCI_LINE_SIZE]; // the moves of the last "position" not yet played
static char *next_pending = pending_moves;
static long longest_clock_ms = 0;                    // the engine's longest clock in a go of this game
static long control_seconds = DEFAULT_LEVEL_SECONDS; // the control that longest clock stands for
static long move_overhead_ms = DEFAULT_MOVE_OVERHEAD_MS;
static long last_current_ms = 0; // when the last currmove line was written, in ms of the search

// ---- Answers --------------------------------------------------------------

// Writes a held bestmove, if one waits, and stops holding.
static void release_answer() {
    answer_held = false;
    go_kind = GO_TIMED;
    if (!answer_waiting) return;
    answer_waiting = false;
    console_print("%s\n", held_answer);
}

// Gives the "go" its bestmove line, once: at once, or held for "stop" or "ponderhit".
static void answer(const char *text) {
    if (!answer_due) return;
    answer_due = false;
    if (answer_held) {
        copy_text(held_answer, sizeof held_answer, text);
        answer_waiting = true;
    } else {
        console_print("%s\n", text);
    }
}

void uci_best_move(int slot) {
    const MoveRecord *rec = move_stack[slot];
    char move[MOVE_SIZE], text[BEST_MOVE_SIZE];
    copy_text(move, sizeof move, coordinate_text(full_code_of(rec)));
    // The reply the search expects, when it is a legal move after this one.
    if (legal_after(slot, ponder_move.from, ponder_move.to, ponder_move.flags)) {
        snprintf(text, sizeof text, "bestmove %s ponder %s", move,
                 coordinate_text(full_code_of(&ponder_move)));
    } else {
        snprintf(text, sizeof text, "bestmove %s", move);
    }
    answer(text);
}

// Writes the head of an info line, "info [multipv K] depth D seldepth S score cp X|mate N nodes N
// nps N hashfull H time MS", with the time used and the nodes per second; its length.
static int info_head(char (&text)[INFO_SIZE], int number, int depth, int score, long ms) {
    long nps = stat_srch * 1000 / (ms > 0 ? ms : 1);
    // The score in centipawns, or the moves to mate (negative when the engine is mated).
    char score_text[24];
    int magnitude = score < 0 ? -score : score;
    if (magnitude >= MATE_THRESHOLD) {
        int moves = (MATE_SCORE - magnitude) / 2;
        if (moves < 1) moves = 1;
        snprintf(score_text, sizeof score_text, "mate %d", score < 0 ? -moves : moves);
    } else {
        snprintf(score_text, sizeof score_text, "cp %d", score * 100 / PAWN_VALUE);
    }
    // The deepest ply reached, at least the depth, and the share of the table in use.
    int selective = (int)stat_max_ply - root_ply;
    if (selective < depth) selective = depth;
    char line_number[24] = "";
    if (number > 0) snprintf(line_number, sizeof line_number, " multipv %d", number);
    return snprintf(text, sizeof text,
                    "info%s depth %d seldepth %d score %s nodes %ld nps %ld hashfull %d time %ld",
                    line_number, depth, selective, score_text, stat_srch, nps, hash_permille(), ms);
}

// Appends a variation of full move codes as " pv M1 M2 ..." (nothing for none).
static void append_pv(char (&text)[INFO_SIZE], int length, const uint32_t *moves, int count) {
    for (int n = 0; n < count && length < INFO_SIZE - 16; n++) {
        uint32_t entry = moves[n];
        if (code_squares(entry) == 0 || !is_playing_square(code_from(entry)) ||
            !is_playing_square(code_to(entry)))
            break;
        length += snprintf(text + length, sizeof text - length, "%s %s", n == 0 ? " pv" : "",
                           coordinate_text(entry));
    }
}

void uci_thinking(int depth, int score) {
    // A ponder hit counts the time pondered.
    long ms = clock_left_ms(0);
    if (!(search_flags & SF_PONDERING)) ms += ponder_credit;
    char text[INFO_SIZE];
    int length = info_head(text, 0, depth, score, ms);
    uint32_t moves[PV_ROWS];
    for (int n = 0; n < PV_ROWS; n++)
        moves[n] = pv_table[n * (n + 1) / 2];
    append_pv(text, length, moves, PV_ROWS);
    // The search reports a new best move and then the iteration's end with the same
    // figures; the GUI needs the line once.
    write_thinking_line(text);
}

void uci_best_line(int number, int depth, int score, const uint32_t *moves, int count, long ms) {
    char text[INFO_SIZE];
    append_pv(text, info_head(text, number, depth, score, ms), moves, count);
    console_write(text);
    console_write("\n");
}

void uci_current_move(int depth, int number, const MoveRecord *move) {
    // Once a second in a long search; never in its first second.
    long ms = clock_left_ms(0);
    if (ms < last_current_ms) last_current_ms = 0; // a new search
    if (ms < CURRENT_MOVE_PERIOD_MS || ms - last_current_ms < CURRENT_MOVE_PERIOD_MS) return;
    last_current_ms = ms;
    console_print("info depth %d currmove %s currmovenumber %d\n", depth, coordinate_text(full_code_of(move)),
                  number);
}

// ---- The handshake and the options --------------------------------------------

// Answers "uci": the names (the engine's name is the one the xboard protocol gives), the
// options with their current values, "uciok".
static void identify() {
    long hash = command_hash_size;
    if (hash < 1) hash = 1;
    if (hash > HASH_MAX_MEGABYTES) hash = HASH_MAX_MEGABYTES;
    console_print("id name %s\n", engine_name);
    console_print("id author %s\n", UCI_AUTHOR);
    console_print("option name Hash type spin default %ld min 1 max %ld\n", hash, HASH_MAX_MEGABYTES);
    console_print("option name Clear Hash type button\n");
    console_print("option name Ponder type check default %s\n", game_flags & GF_PONDER ? "true" : "false");
    console_print("option name OwnBook type check default %s\n", game_flags & GF_BOOK ? "true" : "false");
    console_print("option name Move Overhead type spin default %ld min 0 max %ld\n", DEFAULT_MOVE_OVERHEAD_MS,
                  MAX_MOVE_OVERHEAD_MS);
    console_print("option name MultiPV type spin default %d min 1 max %d\n", multi_pv, MAX_MULTI_PV);
    console_print("option name UCI_AnalyseMode type check default false\n");
    console_print("option name UCI_LimitStrength type check default %s\n", level_on ? "true" : "false");
    console_print("option name UCI_Elo type spin default %d min %d max %d\n", level_elo, LEVEL_MIN_ELO,
                  LEVEL_MAX_ELO);
    // A profile set by a mask on the command line (a tester's) is shown as a third choice.
    const char *profile = search_profile_name();
    bool named = strcmp(profile, "classic") == 0 || strcmp(profile, "strong") == 0;
    console_print("option name Search type combo default %s var classic var strong%s%s\n", profile,
                  named ? "" : " var ", named ? "" : profile);
    console_print("uciok\n");
}

// Sets or clears a game flag from a check option's value ("true" or "false"); false for another value.
static bool check_option(uint32_t flag, const char *value) {
    if (strcasecmp(value, "true") == 0)
        game_flags |= flag;
    else if (strcasecmp(value, "false") == 0)
        game_flags &= ~flag;
    else
        return false;
    return true;
}

// Reads a spin option's value into low..high: a value past the range is clamped and said so;
// false, said so, for no number at all.
static bool spin_value(const char *name, const char *value, long low, long high, long *n) {
    int read = parse_number(value, low, high, NUMBER_WHOLE | NUMBER_CLAMP, n);
    if (read == NUMBER_OK) return true;
    if (read == NUMBER_RANGE || read == NUMBER_OVERFLOW) {
        console_print("info string %s %s is out of range %ld..%ld: set to %ld\n", name, value, low, high, *n);
        return true;
    }
    console_print("info string %s needs a number from %ld to %ld: \"%s\" ignored\n", name, low, high, value);
    return false;
}

// "setoption name NAME [value VALUE]": the name and the value may hold blanks.  An unknown
// name, or a value that does not fit, is answered with what was ignored or clamped.
static void set_option(const char *line, char *p) {
    char *word = cut_word(&p);
    if (!word || strcasecmp(word, "name") != 0) {
        console_print("info string setoption without a name ignored\n");
        return;
    }
    char name[OPTION_TEXT_SIZE] = "", value[OPTION_TEXT_SIZE] = "";
    char *target = name;
    while ((word = cut_word(&p)) != nullptr) {
        if (target == name && strcasecmp(word, "value") == 0) {
            target = value;
            continue;
        }
        size_t used = strlen(target);
        snprintf(target + used, OPTION_TEXT_SIZE - used, "%s%s", used ? " " : "", word);
    }
    if (!name[0]) {
        console_print("info string setoption without a name ignored\n");
        return;
    }
    long n;
    if (strcasecmp(name, "Hash") == 0) {
        if (!spin_value("Hash", value, 1, HASH_MAX_MEGABYTES, &n)) return;
        char number[24];
        snprintf(number, sizeof number, "%ld", n);
        log_print("HASH SIZE: %ld", n);
        execute_command("ht", number); // the console's sizing, which waits for a running search
    } else if (strcasecmp(name, "Clear Hash") == 0) {
        // The table is the running search's until it ends.
        if (search_flags & SF_SEARCHING)
            defer_line(READ_BY_UCI, line, 0);
        else
            hash_mark_empty();
    } else if (strcasecmp(name, "Move Overhead") == 0) {
        if (spin_value("Move Overhead", value, 0, MAX_MOVE_OVERHEAD_MS, &n)) move_overhead_ms = n;
    } else if (strcasecmp(name, "Ponder") == 0 || strcasecmp(name, "OwnBook") == 0 ||
               strcasecmp(name, "UCI_AnalyseMode") == 0) {
        // The analysis mode is accepted: the engine analyses as it searches.
        bool analyse = strcasecmp(name, "UCI_AnalyseMode") == 0;
        uint32_t flag = strcasecmp(name, "Ponder") == 0 ? GF_PONDER : GF_BOOK;
        bool read = analyse ? strcasecmp(value, "true") == 0 || strcasecmp(value, "false") == 0
                            : check_option(flag, value);
        if (!read) console_print("info string %s needs true or false: \"%s\" ignored\n", name, value);
    } else if (strcasecmp(name, "MultiPV") == 0) {
        if (spin_value("MultiPV", value, 1, MAX_MULTI_PV, &n)) set_multi_pv((int)n);
    } else if (strcasecmp(name, "UCI_LimitStrength") == 0) {
        if (strcasecmp(value, "true") == 0 || strcasecmp(value, "false") == 0)
            level_on = strcasecmp(value, "true") == 0;
        else
            console_print("info string %s needs true or false: \"%s\" ignored\n", name, value);
    } else if (strcasecmp(name, "UCI_Elo") == 0) {
        if (spin_value("UCI_Elo", value, LEVEL_MIN_ELO, LEVEL_MAX_ELO, &n)) set_level_elo(n);
    } else if (strcasecmp(name, "Search") == 0) {
        // A running search keeps the profile it started with.
        if (search_flags & SF_SEARCHING)
            defer_line(READ_BY_UCI, line, 0);
        else if (!set_search_profile(value))
            console_print("info string Search needs classic or strong: \"%s\" ignored\n", value);
    } else {
        console_print("info string no option named \"%s\": ignored\n", name);
    }
}

// ---- The position ---------------------------------------------------------

// "position startpos|fen FEN [moves M1 M2 ...]": a new game or the FEN through the one set-up
// (castling and en-passant fields included; a refused one leaves the game as it was); the
// moves wait for the main loop, which plays them one by one (uci_next_move).
static int position_word(char *p) {
    pending_moves[0] = 0;
    next_pending = pending_moves;
    char *word = cut_word(&p);
    if (!word) return 0;
    int code;
    if (strcasecmp(word, "startpos") == 0) {
        code = CMD_NEW_GAME;
        word = cut_word(&p);
    } else if (strcasecmp(word, "fen") == 0) {
        static char fen[UCI_LINE_SIZE];
        int length = 0;
        fen[0] = 0;
        while ((word = cut_word(&p)) != nullptr && strcasecmp(word, "moves") != 0 &&
               length < (int)sizeof fen - 2)
            length += snprintf(fen + length, sizeof fen - length, "%s%s", length ? " " : "", word);
        code = length > 0 ? set_up_from_fen(fen, true) : 0;
        if (code == 0) {
            console_print("info string illegal position\n");
            return 0;
        }
    } else {
        return 0;
    }
    if (word && strcasecmp(word, "moves") == 0) copy_text(pending_moves, sizeof pending_moves, p);
    return code;
}

int uci_next_move() {
    char *word = cut_word(&next_pending);
    if (!word) return 0;
    int slot = pure_coordinate_move(word);
    if (slot != 0) return slot;
    // The game stops before a move that is not legal: later moves would land on the wrong position.
    console_print("info string illegal move %.*s\n", MOVE_WORD_SIZE, word);
    pending_moves[0] = 0;
    next_pending = pending_moves;
    return 0;
}

// ---- go -------------------------------------------------------------------

// The words of a "go" line that take a number, in the order of go_numbers.
static const char *const go_number_words[] = {"wtime",    "btime", "winc",  "binc", "movestogo",
                                              "movetime", "depth", "nodes", "mate"};
constexpr int GO_NUMBERS = sizeof go_number_words / sizeof go_number_words[0];
constexpr int GO_WTIME = 0, GO_BTIME = 1, GO_WINC = 2, GO_BINC = 3, GO_MOVES_TO_GO = 4, GO_MOVE_TIME = 5,
              GO_DEPTH = 6, GO_NODES = 7;

// The numbers and switches of one "go" line.
struct GoRequest {
    long number[GO_NUMBERS];
    bool given[GO_NUMBERS];
    bool infinite, ponder;
};

// Returns the index of a numbered go word, or -1.
static int go_number_word(const char *word) {
    for (int i = 0; i < GO_NUMBERS; i++)
        if (strcasecmp(word, go_number_words[i]) == 0) return i;
    return -1;
}

// Tells whether a word is one of the words of a "go" line.
static bool go_word(const char *word) {
    return go_number_word(word) >= 0 || strcasecmp(word, "infinite") == 0 ||
           strcasecmp(word, "ponder") == 0 || strcasecmp(word, "searchmoves") == 0;
}

// Adds a "searchmoves" move to the root choices when it is legal here.
static void add_root_choice(const char *word) {
    int slot = pure_coordinate_move(word);
    if (slot == 0 || root_choice_count >= MAX_ROOT_CHOICES) return;
    root_choices[root_choice_count++] = root_choice_of(move_stack[slot]);
}

// Reads the words of a "go" line: the numbers, the switches and the root choices.
static GoRequest read_go(char *p) {
    GoRequest go = {};
    bool choosing = false;
    root_choice_count = 0;
    char *word = cut_word(&p);
    while (word) {
        int n = go_number_word(word);
        char *next = cut_word(&p);
        if (n >= 0) {
            choosing = false;
            // A word that is no number leaves the limit unset and is read as a word itself.
            int read = parse_number(next, 0, UCI_MAX_MS, NUMBER_WHOLE | NUMBER_CLAMP, &go.number[n]);
            if (read == NUMBER_OK || read == NUMBER_RANGE) {
                go.given[n] = true;
                next = cut_word(&p);
            }
        } else if (strcasecmp(word, "infinite") == 0) {
            go.infinite = true;
            choosing = false;
        } else if (strcasecmp(word, "ponder") == 0) {
            go.ponder = true;
            choosing = false;
        } else if (strcasecmp(word, "searchmoves") == 0) {
            choosing = true;
        } else if (choosing && !go_word(word)) {
            add_root_choice(word);
        }
        word = next;
    }
    return go;
}

// Returns the limits a "go" gives the search of the side to move.  The GUI knows the control
// and the engine does not: the longest own clock of the game stands for it, so that the
// reserve stays a twentieth of the control as the clock runs down, as in the other modes.
static SearchLimits go_limits(const GoRequest &go) {
    // The clocks as the GUI sends them, less the overhead of each move; the side to move is the
    // engine's.
    if (go.given[GO_WTIME]) set_clock_ms(white_side.side_number, go.number[GO_WTIME] - move_overhead_ms);
    if (go.given[GO_BTIME]) set_clock_ms(black_side.side_number, go.number[GO_BTIME] - move_overhead_ms);
    bool white = side_to_move == &white_side;
    bool own_clock = go.given[white ? GO_WTIME : GO_BTIME];
    int increment = white ? GO_WINC : GO_BINC;
    SearchLimits limits = {};
    limits.own_clock_ms = side_clock_ms[side_to_move->side_number];
    limits.other_clock_ms = side_clock_ms[opponent->side_number];
    limits.control_moves = SUDDEN_DEATH;
    limits.increment_ms = go.given[increment] ? go.number[increment] : 0;
    long to_go = go.number[GO_MOVES_TO_GO];
    limits.moves_to_go = go.given[GO_MOVES_TO_GO] && to_go > 0
                             ? (int)(to_go < UCI_MAX_MOVES_TO_GO ? to_go : UCI_MAX_MOVES_TO_GO)
                             : 0;
    if (own_clock) {
        if (limits.own_clock_ms > longest_clock_ms) longest_clock_ms = limits.own_clock_ms;
        long seconds = longest_clock_ms / 1000;
        control_seconds = seconds < MAX_CLOCK_SETTING ? seconds : MAX_CLOCK_SETTING;
    }
    limits.control_ms = control_seconds * 1000;
    // A fixed time, or none at all when no clock of the engine's came (depth, nodes or nothing).
    if (go.given[GO_MOVE_TIME])
        limits.move_time_ms = go.number[GO_MOVE_TIME] > 0 ? go.number[GO_MOVE_TIME] : 1;
    else if (!own_clock)
        limits.move_time_ms = NO_BUDGET;
    long depth = go.number[GO_DEPTH];
    limits.depth =
        go.given[GO_DEPTH] ? (int)(depth < DEEPEST_ITERATION ? depth : DEEPEST_ITERATION) : DEEPEST_ITERATION;
    limits.nodes = go.given[GO_NODES] ? (go.number[GO_NODES] > 0 ? go.number[GO_NODES] : 1) : 0;
    // Waiting searches search as a ponder search does (think sets that up).
    limits.infinite = go.infinite;
    limits.ponder = go.ponder && !go.infinite;
    return limits;
}

// "go [wtime N] [btime N] [winc N] [binc N] [movestogo N] [movetime N] [depth N] [nodes N]
// [infinite] [ponder] [searchmoves M1 M2 ...]": the limits go to the search; CMD_YOUR_MOVE
// starts it, 0 when the position has no move to search.
static int go_line(char *p) {
    release_answer(); // a GUI that did not stop the last "go" gets its move first
    GoRequest go = read_go(p);
    set_search_limits(go_limits(go));
    go_kind = go.infinite ? GO_INFINITE : go.ponder ? GO_PONDER : GO_TIMED;
    answer_held = go_kind != GO_TIMED;
    answer_due = true;
    if (ply_count[0] < 1 || (move_stack[1]->flags & MF_NONE)) {
        answer("bestmove 0000"); // mate or stalemate: no move to name
        return 0;
    }
    return CMD_YOUR_MOVE;
}

// ---- The words ----------------------------------------------------------------

// The words UCI answers, each with the number of its handler in run_word.
constexpr int UW_UCI = 1, UW_ISREADY = 2, UW_SILENT = 3, UW_SETOPTION = 4, UW_NEW_GAME = 5, UW_POSITION = 6,
              UW_GO = 7, UW_STOP = 8, UW_PONDERHIT = 9, UW_QUIT = 10;

struct UciWord {
    const char *word;
    int handler;
};

static const UciWord uci_words[] = {
    {"uci", UW_UCI},
    {"isready", UW_ISREADY},
    {"debug", UW_SILENT},
    {"register", UW_SILENT},
    {"setoption", UW_SETOPTION},
    {"ucinewgame", UW_NEW_GAME},
    {"position", UW_POSITION},
    {"go", UW_GO},
    {"stop", UW_STOP},
    {"ponderhit", UW_PONDERHIT},
    {"quit", UW_QUIT},
};

// Returns the handler number of a UCI word, 0 for a word UCI skips.
static int word_handler(const char *word) {
    for (const UciWord &row : uci_words)
        if (strcasecmp(word, row.word) == 0) return row.handler;
    return 0;
}

// "ucinewgame": a new game, whose search owes nothing to the last game's, nor its reserve to
// the last game's control.
static int new_game_word() {
    hash_mark_empty();
    longest_clock_ms = 0;
    return CMD_NEW_GAME;
}

// "stop": the search stops and names its move; a held bestmove comes now.
static int stop_word() {
    if (!(search_flags & SF_SEARCHING)) {
        release_answer();
        return 0;
    }
    answer_held = false;
    return CMD_YOUR_MOVE;
}

// "ponderhit": the opponent played the move pondered on; the engine's own search goes on.
static int ponderhit_word() {
    if (go_kind != GO_PONDER) return 0;
    if (!(search_flags & SF_SEARCHING)) {
        release_answer(); // the ponder search already ended: its move now
        return 0;
    }
    go_kind = GO_TIMED;
    answer_held = false;
    return CMD_PONDER_HIT;
}

// Runs the handler of a UCI word; the code of the line.  A line that would change what a
// running search stands on waits for it, and ends it: its bestmove comes first, as after "stop".
static int run_word(int handler, const char *line, char *p) {
    bool searching = (search_flags & SF_SEARCHING) != 0;
    if (searching && (handler == UW_NEW_GAME || handler == UW_POSITION || handler == UW_GO)) {
        answer_held = false;
        return defer_line(READ_BY_UCI, line, CMD_YOUR_MOVE);
    }
    if (handler == UW_NEW_GAME || handler == UW_POSITION) release_answer();
    switch (handler) {
    case UW_UCI:
        identify();
        return 0;
    case UW_ISREADY:
        console_print("readyok\n");
        return 0;
    case UW_SETOPTION:
        set_option(line, p);
        return 0;
    case UW_NEW_GAME:
        return new_game_word();
    case UW_POSITION:
        return position_word(p);
    case UW_GO:
        return go_line(p);
    case UW_STOP:
        return stop_word();
    case UW_PONDERHIT:
        return ponderhit_word();
    case UW_QUIT:
        return CMD_EXIT;
    default:
        return 0;
    }
}

int uci_command(const char *line) {
    copy_text(words, sizeof words, line);
    char *p = words;
    // A word that is no command is skipped and the rest of the line read, as UCI asks.
    while (char *word = cut_word(&p)) {
        int handler = word_handler(word);
        if (handler) return run_word(handler, line, p);
    }
    return 0;
}

int uci_search_done(int code) {
    search_flags &= ~(SF_PONDERING | SF_ANALYZE);
    root_choice_count = 0;
    if (code == CMD_EXIT) return code;
    // think announced no move: the first legal one, or none.
    if (answer_due) {
        if (ply_count[0] >= 1 && !(move_stack[1]->flags & MF_NONE))
            uci_best_move(1);
        else
            answer("bestmove 0000");
    }
    return CMD_STOP;
}
