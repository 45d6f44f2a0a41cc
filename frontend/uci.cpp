// The UCI front end: the handshake and options, the position set-up, "go" with its limits
// mapped onto the engine's clocks and budget, stop and ponderhit, and the UCI forms of the
// engine's move and of the thinking lines.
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
#include "frontend/commands.h"
#include "frontend/input.h"
#include "frontend/main_loop.h"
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
#include "search/search_state.h"

constexpr const char *UCI_AUTHOR = "the ZORNET developers";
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
static bool line_held = false; // a line read during a search, carried out after it
static char held_line[UCI_LINE_SIZE];
static char words[UCI_LINE_SIZE];                    // the line being read, cut into words
static char last_info[INFO_SIZE];                    // the last info line written for this "go"
static long longest_clock_ms = 0;                    // the engine's longest clock in a go of this game
static long control_seconds = DEFAULT_LEVEL_SECONDS; // the control that longest clock stands for

void enter_uci_mode() {
    uci_mode = true;
    protocol_mode = true;
    signal(SIGINT, SIG_IGN); // an interrupt typed at the GUI's terminal is not meant for us
}

bool uci_announcement(const char *text, size_t length) {
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        length--;
    return length == 3 && strncasecmp(text, "uci", 3) == 0;
}

// Cuts the next blank-separated word off the text at *p; nullptr when none is left.
static char *next_word(char **p) {
    char *s = *p;
    while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n')
        s++;
    if (!*s) {
        *p = s;
        return nullptr;
    }
    char *word = s;
    while (*s && *s != ' ' && *s != '\t' && *s != '\r' && *s != '\n')
        s++;
    if (*s) *s++ = 0;
    *p = s;
    return word;
}

// Reads a whole word as a number, limited to low..high; false when the word is no number.
static bool clamped_number(const char *word, long low, long high, long *value) {
    long v;
    if (!whole_number(word, &v)) return false;
    *value = v < low ? low : v > high ? high : v;
    return true;
}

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
    copy_text(move, sizeof move, coordinate_text(rec->from, rec->to, rec->flags));
    // The reply the search expects, when it is a legal move after this one.
    if (legal_after(slot, ponder_move.from, ponder_move.to, ponder_move.flags)) {
        snprintf(text, sizeof text, "bestmove %s ponder %s", move,
                 coordinate_text(ponder_move.from, ponder_move.to, ponder_move.flags));
    } else {
        snprintf(text, sizeof text, "bestmove %s", move);
    }
    answer(text);
}

void uci_thinking(int depth, int score) {
    // Time and nodes; a ponder hit counts the time pondered.
    long ms = clock_left_ms(0);
    if (!(search_flags & SF_PONDERING)) ms += ponder_credit;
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
    char text[INFO_SIZE];
    int length = snprintf(text, sizeof text, "info depth %d score %s nodes %ld nps %ld time %ld", depth,
                          score_text, stat_srch, nps, ms);
    // The variation, each promotion with its piece.
    for (int n = 0; n < PV_ROWS && length < INFO_SIZE - 16; n++) {
        uint32_t entry = pv_table[n * (n + 1) / 2];
        int code = pv_entry_code(entry), from = (code >> 8) & 0xFF, to = code & 0xFF;
        if (code == 0 || !is_playing_square(from) || !is_playing_square(to)) break;
        length += snprintf(text + length, sizeof text - length, "%s %s", n == 0 ? " pv" : "",
                           coordinate_text(from, to, pv_entry_promotion(entry)));
    }
    snprintf(text + length, sizeof text - length, "\n");
    // The search reports a new best move and then the iteration's end with the same
    // figures; the GUI needs the line once.
    if (strcmp(text, last_info) == 0) return;
    copy_text(last_info, sizeof last_info, text);
    console_write(text);
}

// ---- The handshake and the options --------------------------------------------

// Answers "uci": the names, the options with their current values, "uciok".
static void identify() {
    long hash = command_hash_size;
    if (hash < 1) hash = 1;
    if (hash > HASH_MAX_MEGABYTES) hash = HASH_MAX_MEGABYTES;
    console_print("id name %s\n", program_name);
    console_print("id author %s\n", UCI_AUTHOR);
    console_print("option name Hash type spin default %ld min 1 max %ld\n", hash, HASH_MAX_MEGABYTES);
    console_print("option name Ponder type check default %s\n", game_flags & GF_PONDER ? "true" : "false");
    console_print("option name OwnBook type check default %s\n", game_flags & GF_BOOK ? "true" : "false");
    console_print("option name MultiPV type spin default %d min 1 max %d\n", multi_pv, MAX_MULTI_PV);
    console_print("uciok\n");
}

// Sets or clears a game flag from a check option's value ("true" or "false").
static void check_option(uint32_t flag, const char *value) {
    if (strcasecmp(value, "true") == 0)
        game_flags |= flag;
    else if (strcasecmp(value, "false") == 0)
        game_flags &= ~flag;
}

// "setoption name NAME [value VALUE]": the name and the value may hold blanks.
static void set_option(char *p) {
    char *word = next_word(&p);
    if (!word || strcasecmp(word, "name") != 0) return;
    char name[OPTION_TEXT_SIZE] = "", value[OPTION_TEXT_SIZE] = "";
    char *target = name;
    while ((word = next_word(&p)) != nullptr) {
        if (target == name && strcasecmp(word, "value") == 0) {
            target = value;
            continue;
        }
        size_t used = strlen(target);
        snprintf(target + used, OPTION_TEXT_SIZE - used, "%s%s", used ? " " : "", word);
    }
    if (strcasecmp(name, "Hash") == 0) {
        long megabytes;
        if (!clamped_number(value, 1, HASH_MAX_MEGABYTES, &megabytes)) return;
        char number[24];
        snprintf(number, sizeof number, "%ld", megabytes);
        log_print("HASH SIZE: %ld", megabytes);
        execute_command("ht", number); // the console's sizing, which waits for a running search
    } else if (strcasecmp(name, "Ponder") == 0) {
        check_option(GF_PONDER, value);
    } else if (strcasecmp(name, "OwnBook") == 0) {
        check_option(GF_BOOK, value);
    } else if (strcasecmp(name, "MultiPV") == 0) {
        long lines;
        if (clamped_number(value, 1, MAX_MULTI_PV, &lines)) set_multi_pv(lines);
    }
}

// ---- The position ---------------------------------------------------------

// Plays the moves of a "position" line into the game, each as the main loop plays a move.
static void play_moves(char *p) {
    char *word;
    while ((word = next_word(&p)) != nullptr) {
        int slot = pure_coordinate_move(word);
        if (slot == 0) {
            // The game stops before a move that is not legal: later moves would land on the wrong position.
            console_print("info string illegal move %.*s\n", MOVE_WORD_SIZE, word);
            return;
        }
        act_on(slot);
        end_turn();
    }
}

// "position startpos|fen FEN [moves M1 M2 ...]".  A FEN goes through the setboard's set-up
// (castling and en-passant fields included); a refused one leaves the game as it was.
static void set_up(char *p) {
    char *word = next_word(&p);
    if (!word) return;
    if (strcasecmp(word, "startpos") == 0) {
        act_on(CMD_NEW_GAME);
        end_turn();
        word = next_word(&p);
    } else if (strcasecmp(word, "fen") == 0) {
        static char text[UCI_LINE_SIZE + 4];
        int length = snprintf(text, sizeof text, "PO");
        while ((word = next_word(&p)) != nullptr && strcasecmp(word, "moves") != 0 &&
               length < (int)sizeof text - 2)
            length += snprintf(text + length, sizeof text - length, " %s", word);
        int code = length > 2 ? parse_command(text) : 0;
        if (code == 0) {
            console_print("info string illegal position\n");
            return;
        }
        act_on(code);
        end_turn();
    } else {
        return;
    }
    if (word && strcasecmp(word, "moves") == 0) play_moves(p);
}

// ---- go -------------------------------------------------------------------

// The words of a "go" line that take a number, in the order of go_numbers.
static const char *const go_number_words[] = {"wtime",    "btime", "winc",  "binc", "movestogo",
                                              "movetime", "depth", "nodes", "mate"};
constexpr int GO_NUMBERS = sizeof go_number_words / sizeof go_number_words[0];
constexpr int GO_WTIME = 0, GO_BTIME = 1, GO_WINC = 2, GO_BINC = 3, GO_MOVES_TO_GO = 4, GO_MOVE_TIME = 5,
              GO_DEPTH = 6, GO_NODES = 7;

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

// "go [wtime N] [btime N] [winc N] [binc N] [movestogo N] [movetime N] [depth N] [nodes N]
// [infinite] [ponder] [searchmoves M1 M2 ...]": the limits go to the engine's clocks and
// budget; CMD_YOUR_MOVE starts the search, 0 when the position has no move to search.
static int go(char *p) {
    release_answer(); // a GUI that did not stop the last "go" gets its move first
    long number[GO_NUMBERS];
    bool given[GO_NUMBERS] = {};
    bool infinite = false, ponder = false, choosing = false;
    root_choice_count = 0;
    char *word = next_word(&p);
    while (word) {
        int n = go_number_word(word);
        char *next = next_word(&p);
        if (n >= 0) {
            choosing = false;
            // A word that is no number leaves the limit unset and is read as a word itself.
            if (next && clamped_number(next, 0, UCI_MAX_MS, &number[n])) {
                given[n] = true;
                next = next_word(&p);
            }
        } else if (strcasecmp(word, "infinite") == 0) {
            infinite = true;
            choosing = false;
        } else if (strcasecmp(word, "ponder") == 0) {
            ponder = true;
            choosing = false;
        } else if (strcasecmp(word, "searchmoves") == 0) {
            choosing = true;
        } else if (choosing && !go_word(word)) {
            add_root_choice(word);
        }
        word = next;
    }
    // The clocks as the GUI sends them; the side to move is the engine's.
    if (given[GO_WTIME]) set_clock_ms(white_side.side_number, number[GO_WTIME]);
    if (given[GO_BTIME]) set_clock_ms(black_side.side_number, number[GO_BTIME]);
    bool white = side_to_move == &white_side;
    bool own_clock = given[white ? GO_WTIME : GO_BTIME];
    int increment = white ? GO_WINC : GO_BINC;
    SearchLimits limits = {};
    limits.own_clock_ms = side_clock_ms[side_to_move->side_number];
    limits.other_clock_ms = side_clock_ms[opponent->side_number];
    limits.control_moves = SUDDEN_DEATH;
    limits.increment_ms = given[increment] ? number[increment] : 0;
    limits.moves_to_go = given[GO_MOVES_TO_GO] && number[GO_MOVES_TO_GO] > 0
                             ? (int)(number[GO_MOVES_TO_GO] < UCI_MAX_MOVES_TO_GO ? number[GO_MOVES_TO_GO]
                                                                                  : UCI_MAX_MOVES_TO_GO)
                             : 0;
    // The GUI knows the control and the engine does not: the longest own clock of the game
    // stands for it, so that the reserve stays a twentieth of the control as the clock runs
    // down, as it does in the other modes.
    if (own_clock) {
        if (limits.own_clock_ms > longest_clock_ms) longest_clock_ms = limits.own_clock_ms;
        long seconds = longest_clock_ms / 1000;
        control_seconds = seconds < MAX_CLOCK_SETTING ? seconds : MAX_CLOCK_SETTING;
    }
    limits.control_ms = control_seconds * 1000;
    // A fixed time, or none at all when no clock of the engine's came (depth, nodes or nothing).
    if (given[GO_MOVE_TIME])
        limits.move_time_ms = number[GO_MOVE_TIME] > 0 ? number[GO_MOVE_TIME] : 1;
    else if (!own_clock)
        limits.move_time_ms = NO_BUDGET;
    limits.depth = given[GO_DEPTH]
                       ? (int)(number[GO_DEPTH] < DEEPEST_ITERATION ? number[GO_DEPTH] : DEEPEST_ITERATION)
                       : DEEPEST_ITERATION;
    limits.nodes = given[GO_NODES] ? (number[GO_NODES] > 0 ? number[GO_NODES] : 1) : 0;
    // Waiting searches search as a ponder search does (think sets that up).
    limits.infinite = infinite;
    limits.ponder = ponder && !infinite;
    set_search_limits(limits);
    go_kind = infinite ? GO_INFINITE : ponder ? GO_PONDER : GO_TIMED;
    answer_held = go_kind != GO_TIMED;
    answer_due = true;
    last_info[0] = 0;
    if (ply_count[0] < 1 || (move_stack[1]->flags & MF_NONE)) {
        answer("bestmove 0000"); // mate or stalemate: no move to name
        return 0;
    }
    return CMD_YOUR_MOVE;
}

// "ponderhit": the opponent played the move pondered on; the engine's own search goes on.
static void ponder_hit_line() {
    if (go_kind != GO_PONDER) return;
    if (!(search_flags & SF_SEARCHING)) {
        release_answer(); // the ponder search already ended: its move now
        return;
    }
    go_kind = GO_TIMED;
    answer_held = false;
    if (!(search_flags & SF_PONDERING)) return;
    search_flags &= ~SF_PONDERING;
    ponder_credit = clock_left_ms(0);
    // The engine's clock, as the GUI sent it, runs from now.
    if (running_clock != 0) set_clock_ms(running_clock, side_clock_ms[running_clock]);
}

// Holds a line that must wait for the running search, and ends that search: its bestmove
// comes first, as after "stop".
static int hold_line(const char *word, const char *rest) {
    snprintf(held_line, sizeof held_line, "%s %s", word, rest);
    line_held = true;
    answer_held = false;
    return CMD_YOUR_MOVE;
}

int uci_command(const char *line) {
    copy_text(words, sizeof words, line);
    char *p = words;
    bool searching = (search_flags & SF_SEARCHING) != 0;
    // A word that is no command is skipped and the rest of the line read, as UCI asks.
    while (char *word = next_word(&p)) {
        if (strcasecmp(word, "uci") == 0) {
            identify();
            return 0;
        }
        if (strcasecmp(word, "isready") == 0) {
            console_print("readyok\n");
            return 0;
        }
        if (strcasecmp(word, "debug") == 0 || strcasecmp(word, "register") == 0) return 0;
        if (strcasecmp(word, "setoption") == 0) {
            set_option(p);
            return 0;
        }
        if (strcasecmp(word, "ucinewgame") == 0 || strcasecmp(word, "position") == 0 ||
            strcasecmp(word, "go") == 0) {
            if (searching) return hold_line(word, p);
            if (strcasecmp(word, "go") == 0) return go(p);
            release_answer();
            if (strcasecmp(word, "position") == 0) {
                set_up(p);
                return 0;
            }
            hash_mark_empty();    // a new game's search owes nothing to the last game's
            longest_clock_ms = 0; // nor its reserve to the last game's control
            return CMD_NEW_GAME;
        }
        if (strcasecmp(word, "stop") == 0) {
            if (!searching) {
                release_answer();
                return 0;
            }
            answer_held = false;
            return CMD_YOUR_MOVE; // the search stops and names its move
        }
        if (strcasecmp(word, "ponderhit") == 0) {
            ponder_hit_line();
            return 0;
        }
        if (strcasecmp(word, "quit") == 0) return CMD_EXIT;
    }
    return 0;
}

int run_held_uci_line(int code) {
    if (!line_held) return code;
    line_held = false;
    int held = uci_command(held_line);
    return held != 0 ? held : code;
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
