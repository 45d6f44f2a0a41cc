// The thinking lines of a search with several best lines: one line per best line,
// best first, in the form of the mode's own thinking lines (UCI with "multipv K").
#include <cstdio>
#include <cstring>

#include "common/codes.h"
#include "common/log.h"
#include "common/ports.h"
#include "frontend/output.h"
#include "frontend/uci.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/make_move.h"
#include "search/best_lines.h"
#include "search/clock.h"
#include "search/search_state.h"

// Protocol scores beyond the mate threshold are shifted by this much, as in every thinking line.
constexpr int PROTOCOL_MATE_SHIFT = 4034;
constexpr int PV_MOVES_PER_LINE = 5;

// Appends a line's variation, each move after a blank; the console wraps it under the first
// column of the variation.
static void append_variation(char (&text)[THINKING_LINE_SIZE], const BestLine &line, bool wrap) {
    size_t length = strlen(text);
    for (int n = 0; n < line.length; n++) {
        int code = pv_entry_code(line.moves[n]), from = (code >> 8) & 0xFF, to = code & 0xFF;
        if (code == 0 || !is_playing_square(from) || !is_playing_square(to)) return;
        if (wrap && n > 0 && n % PV_MOVES_PER_LINE == 0 && length < sizeof text)
            length += snprintf(text + length, sizeof text - length, "\n%*s", PV_CONTINUATION, "");
        if (length < sizeof text)
            length += snprintf(text + length, sizeof text - length, " %s",
                               coordinate_text(from, to, pv_entry_promotion(line.moves[n])));
        if (length >= sizeof text) return;
    }
}

// Writes the UCI form: "info multipv K depth D score cp X|mate N nodes N nps N time MS pv ...".
static void uci_line(int number, const BestLine &line, long ms) {
    long nps = stat_srch * 1000 / (ms > 0 ? ms : 1);
    char score[24];
    int magnitude = line.score < 0 ? -line.score : line.score;
    if (magnitude >= MATE_THRESHOLD) {
        int moves = (MATE_SCORE - magnitude) / 2;
        if (moves < 1) moves = 1;
        snprintf(score, sizeof score, "mate %d", line.score < 0 ? -moves : moves);
    } else {
        snprintf(score, sizeof score, "cp %d", line.score * 100 / PAWN_VALUE);
    }
    char text[THINKING_LINE_SIZE];
    snprintf(text, sizeof text, "info multipv %d depth %d score %s nodes %ld nps %ld time %ld pv", number,
             lines_depth, score, stat_srch, nps, ms);
    append_variation(text, line, false);
    console_write(text);
    console_write("\n");
}

// Returns a score as the xboard protocol sends it: hundredths of a pawn, mates shifted.
static int protocol_score(int score) {
    if (score > MATE_THRESHOLD) return score + PROTOCOL_MATE_SHIFT;
    if (score < -MATE_THRESHOLD) return score - PROTOCOL_MATE_SHIFT;
    return score * 100 / PAWN_VALUE;
}

// Writes the xboard form: "depth score time nodes K: [(predicted)] variation".
static void protocol_line(int number, const BestLine &line, long secs) {
    char text[THINKING_LINE_SIZE];
    int length = snprintf(text, sizeof text, "%d %d %ld00 %ld %02d:", lines_depth, protocol_score(line.score),
                          secs, stat_srch, number);
    const MoveRecord *predicted =
        (search_flags & SF_PONDERING) && root_ply >= 1 ? ply_move[root_ply - 1] : nullptr;
    if (predicted && predicted->from && predicted->to)
        snprintf(text + length, sizeof text - length, "(%s) ",
                 coordinate_text(predicted->from, predicted->to, predicted->flags));
    append_variation(text, line, false);
    console_write(text);
    console_write("\n");
}

// Writes the console form: the 54-column head with the line's number and root move, then the variation.
static void console_line(int number, const BestLine &line, long secs) {
    char score_hex[8];
    snprintf(score_hex, sizeof score_hex, line.score >= 0 ? "+%04X" : "-%04X",
             line.score >= 0 ? line.score : -line.score);
    long nps = secs ? (stat_srch + secs / 2) / secs : stat_srch;
    char time_text[48]; // room for any hour count
    snprintf(time_text, sizeof time_text, "%1ld:%02ld:%02ld", secs / 3600, (secs / 60) % 60, secs % 60);
    char text[THINKING_LINE_SIZE];
    snprintf(text, sizeof text, "%2d.%02d  %-8s %5s%10ldn%8ld/s   %s  ", lines_depth, number,
             move_text(&line.move, 1), score_hex, stat_srch, nps, time_text);
    append_variation(text, line, true);
    console_write(text);
    console_write("\n");
}

void show_lines() {
    shown_depth = lines_depth;
    if (line_count == 0) return;
    bool pondering = (search_flags & SF_PONDERING) != 0;
    // Seconds used, counting what a ponder search already spent.
    long ms = clock_left_ms(0);
    if (!pondering) ms += ponder_credit;
    if (uci_mode) {
        for (int k = 0; k < line_count; k++)
            uci_line(k + 1, best_lines[k], ms);
        shown_score = best_lines[0].score;
        return;
    }
    // No posting, or console pondering: nothing printed, as for every thinking line.
    if (!(game_flags & GF_POST) || (pondering && !protocol_mode)) return;
    for (int k = 0; k < line_count; k++) {
        if (protocol_mode)
            protocol_line(k + 1, best_lines[k], ms / 1000);
        else
            console_line(k + 1, best_lines[k], ms / 1000);
    }
    shown_score = protocol_mode ? protocol_score(best_lines[0].score) : best_lines[0].score;
}
