// Console and log output, status lines, the board diagram, the engine's move
// and the thinking lines.
#include "frontend/output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "common/codes.h"
#include "common/log.h"
#include "common/ports.h"
#include "frontend/commands.h"
#include "frontend/protocol.h"
#include "frontend/tester_commands.h"
#include "frontend/uci.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/best_lines.h"
#include "search/clock.h"
#include "search/search_state.h"
#include "search/think.h"

constexpr int PV_MOVES_PER_LINE = 5;
constexpr char BELL = 7;

int last_status = 0;
bool help_hint_pending = true;
int shown_depth = 0;
int shown_score = 0;
bool output_is_terminal = false;

static const char *const console_status[STATE_CODES] = {"",
                                                        "YOUR MOVE.\n",
                                                        "MY MOVE.\n",
                                                        "CHECK.\n",
                                                        "CHECKMATE.\n",
                                                        "CHECKMATE.\n",
                                                        "CHECKMATE.\n",
                                                        "STALEMATE.\n",
                                                        "DRAW.\n"};
void init_output() { output_is_terminal = isatty(1) != 0; }

int show_status(int code) {
    if (uci_mode) return last_status; // a UCI GUI judges the game itself
    if (protocol_mode) {
        if (code != STATUS_REPEAT) protocol_status_line(code);
        return last_status;
    }
    if (!output_is_terminal) return last_status;
    if (help_hint_pending) {
        console_print("? -> help\n");
        help_hint_pending = false;
    }
    if (code == STATE_AFTER_ENGINE_MOVE && resign_flag) console_print("I RESIGN.\n");
    if (code == STATUS_REPEAT)
        code = last_status;
    else
        last_status = code;
    if (code >= 0 && code < STATE_CODES) console_print("%s", console_status[code]);
    return last_status;
}

void show_board(int snapshot) {
    if (snapshot) memcpy(display_board, board, sizeof display_board);
    if (!(game_flags & GF_SHOW_BOARD) || protocol_mode) return;
    console_print("\n");
    for (int rank = 8; rank >= 1; rank--)
        console_print("%s", diagram_row(display_board, rank));
    console_print("\n");
    game_flags &= ~GF_SHOW_BOARD;
}

const char *score_text(int score) {
    static char text[24];
    int magnitude = score < 0 ? -score : score;
    if (magnitude >= MATE_THRESHOLD) {
        snprintf(text, sizeof text, "mate in %d", (MATE_SCORE - magnitude) / 2);
        return text;
    }
    int whole = magnitude / PAWN_VALUE;
    int hundredths = (magnitude % PAWN_VALUE) * 100 / PAWN_VALUE;
    const char *sign = whole || hundredths ? (score >= 0 ? "+" : "-") : "";
    snprintf(text, sizeof text, "%s%d.%02d", sign, whole, hundredths);
    return text;
}

// Writes a variation entry in coordinates ("e2e4", "e7e8q"); false for no move.
static bool entry_text(uint32_t entry, char (&out)[MOVE_TEXT_SIZE]) {
    if (code_squares(entry) == 0 || !is_playing_square(code_from(entry)) ||
        !is_playing_square(code_to(entry)))
        return false;
    copy_text(out, sizeof out, coordinate_text(entry));
    return true;
}

// Returns the variation entry of the root variation at distance n.
static uint32_t root_pv(int n) { return pv_table[n * (n + 1) / 2]; }

void show_engine_move(int slot, int bell) {
    const MoveRecord *rec = move_stack[slot];
    if (uci_mode) {
        uci_best_move(slot);
        return;
    }
    if (protocol_mode) {
        protocol_engine_move(rec);
        return;
    }
    // The long form without its leading blanks, after the bell.
    const char *text = move_text(rec, 1);
    if (bell == 1 && (game_flags & GF_BEEP)) console_print("%c", BELL);
    while (*text == ' ')
        text++;
    console_print("%s", text);
    // Depth, variation and score.
    if (game_flags & GF_ANALYSIS) {
        console_print("  %02d  ", shown_depth);
        for (int n = 0; n < ANNOUNCED_PV_MOVES; n++) {
            char move[MOVE_TEXT_SIZE];
            if (!entry_text(root_pv(n), move)) break;
            console_print("%s ", move);
        }
        console_print("  %s", score_text(rec->score));
    }
    console_print("\n");
}

void append_variation(char (&line)[THINKING_LINE_SIZE], const uint32_t *moves, int count, bool wrap) {
    size_t length = strlen(line);
    for (int n = 0; n < count; n++) {
        char move[MOVE_TEXT_SIZE];
        if (!entry_text(moves[n], move)) break;
        if (wrap && n > 0 && n % PV_MOVES_PER_LINE == 0 && length < sizeof line)
            length += snprintf(line + length, sizeof line - length, "\n%*s", PV_CONTINUATION, "");
        if (length < sizeof line) length += snprintf(line + length, sizeof line - length, " %s", move);
        if (length >= sizeof line) return;
    }
}

void append_root_pv(char (&line)[THINKING_LINE_SIZE], bool wrap) {
    uint32_t moves[PV_ROWS];
    for (int n = 0; n < PV_ROWS; n++)
        moves[n] = root_pv(n);
    append_variation(line, moves, PV_ROWS, wrap);
}

// The last thinking line written in this search: a line the same as it is not written again
// (a new best move and the iteration's end often report the same figures).
static char last_thinking[THINKING_LINE_SIZE];

void write_thinking_line(const char *line) {
    if (strcmp(line, last_thinking) == 0) return;
    copy_text(last_thinking, sizeof last_thinking, line);
    console_write(line);
    console_write("\n");
}

// Writes the console's 54-column head of a thinking line: depth, number, the root move, the score
// in hexadecimal units, the nodes, their speed and the time.
static void console_thinking_head(char (&line)[THINKING_LINE_SIZE], int depth, int number,
                                  const MoveRecord *rec, int score, long ms) {
    long secs = ms / 1000;
    char score_hex[8];
    snprintf(score_hex, sizeof score_hex, score >= 0 ? "+%04X" : "-%04X", score >= 0 ? score : -score);
    long nps = secs ? (stat_srch + secs / 2) / secs : stat_srch;
    char time_text[48]; // room for any hour count
    snprintf(time_text, sizeof time_text, "%1ld:%02ld:%02ld", secs / 3600, (secs / 60) % 60, secs % 60);
    snprintf(line, sizeof line, "%2d.%02d  %-8s %5s%10ldn%8ld/s   %s  ", depth, number, move_text(rec, 1),
             score_hex, stat_srch, nps, time_text);
}

void show_lines() {
    shown_depth = lines_depth;
    if (line_count == 0) return;
    bool pondering = (search_flags & SF_PONDERING) != 0;
    // The time used, counting what a ponder search already spent.
    long ms = clock_left_ms(0);
    if (!pondering) ms += ponder_credit;
    shown_score = protocol_mode && !uci_mode ? protocol_score(best_lines[0].score) : best_lines[0].score;
    // No posting, or console pondering: nothing printed, as for every thinking line (UCI always).
    if (!uci_mode && (!(game_flags & GF_POST) || (pondering && !protocol_mode))) return;
    for (int k = 0; k < line_count; k++) {
        const BestLine &line = best_lines[k];
        if (uci_mode) {
            uci_best_line(k + 1, lines_depth, line.score, line.moves, line.length, ms);
        } else if (protocol_mode) {
            protocol_best_line(k + 1, lines_depth, line.score, line.moves, line.length, ms, pondering);
        } else {
            char text[THINKING_LINE_SIZE];
            console_thinking_head(text, lines_depth, k + 1, &line.move, line.score, ms);
            append_variation(text, line.moves, line.length, true);
            console_write(text);
            console_write("\n");
        }
    }
}

void show_root_move(int depth, int number, const MoveRecord *move) {
    if (uci_mode) uci_current_move(depth, number, move);
}

void show_thinking(int depth, int number, int score) {
    note_suite_choice(number); // a test suite times the choices
    // The depth for the announcement.
    shown_depth = depth;
    // A search starts with number 0: lines of the last search are no copies of its lines.
    if (number == 0) last_thinking[0] = 0;
    // A first mated score is not shown (an iteration cut off before its first move ends so).
    bool first_mated = score <= -MATE_THRESHOLD && shown_score >= -MATE_THRESHOLD;
    if (uci_mode) {
        // Every iteration and new best move; nothing at the start of a search.
        if (number != 0 && !first_mated) uci_thinking(depth, score);
        shown_score = score;
        return;
    }
    bool pondering = (search_flags & SF_PONDERING) != 0;
    int shown = protocol_mode ? protocol_score(score) : score;
    // A first mated score, no posting, or console pondering: nothing printed.
    bool quiet = first_mated || !(game_flags & GF_POST) || (pondering && !protocol_mode);
    if (!quiet) {
        // The time used, counting what a ponder search already spent.
        long ms = clock_left_ms(0);
        if (!pondering) ms += ponder_credit;
        if (protocol_mode) {
            protocol_thinking(depth, number, shown, ms, pondering);
        } else {
            int best = root_ply >= 0 && root_ply <= MAX_PLY ? ply_first[root_ply] : 0;
            const MoveRecord *rec = best > 0 && best < MOVE_STACK_SIZE ? move_stack[best] : nullptr;
            char line[THINKING_LINE_SIZE];
            console_thinking_head(line, depth, number, rec, score, ms);
            append_root_pv(line, true);
            write_thinking_line(line);
        }
    }
    // The score as printed.
    shown_score = shown;
}
