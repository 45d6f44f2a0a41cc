// Beside the main loop: the modes, the line dispatcher and the lines a search holds back.
#include "frontend/dispatch.h"

#include <csignal>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "common/codes.h"
#include "common/log.h"
#include "common/ports.h"
#include "common/words.h"
#include "frontend/commands.h"
#include "frontend/posix.h"
#include "frontend/protocol.h"
#include "frontend/uci.h"
#include "search/think.h"

// The held lines: a few, each with its reader and the code it answered when it came.
constexpr int DEFERRED_LINES = 16;
constexpr int DEFERRED_TEXT = 2 * UCI_LINE_SIZE;

int pending_code = 0;

static int deferred_count = 0;
static int deferred_reader[DEFERRED_LINES];
static int deferred_code[DEFERRED_LINES];
static int deferred_start[DEFERRED_LINES];
static int deferred_used = 0;
static char deferred_text[DEFERRED_TEXT];

void enter_protocol_mode() {
    protocol_mode = true;
    signal(SIGINT, SIG_IGN); // the feature line says sigint=0: an interrupt is never meant for us
}

void enter_uci_mode() {
    uci_mode = true;
    enter_protocol_mode();
}

// Tells whether a line (its line end not counted) is the word, in any case.
static bool line_is(const char *text, size_t length, const char *word) {
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        length--;
    return length == strlen(word) && strncasecmp(text, word, length) == 0;
}

// Enters the mode a line announces: "xboard" or "xnew" the protocol, "uci" UCI; a mode once
// entered stays.
static void note_announcement(const char *text, size_t length) {
    if (protocol_mode) return;
    if (line_is(text, length, "xboard") || line_is(text, length, "xnew"))
        enter_protocol_mode();
    else if (line_is(text, length, "uci"))
        enter_uci_mode();
}

void detect_protocol_start() {
    if (protocol_mode || isatty(0)) return;
    const char *start;
    size_t length = peek_first_line(&start);
    note_announcement(start, length);
}

// Hands a line to the reader of the mode; the code it answers.
static int dispatch_line(const char *text) {
    if (uci_mode) return uci_command(text);
    char copy[LINE_SIZE];
    copy_text(copy, sizeof copy, text);
    return protocol_mode ? protocol_command(copy) : console_line(copy);
}

int poll_input(int mode) {
    // Clear, hand over, or keep quiet.
    if (mode > 0) {
        pending_code = 0;
        return 0;
    }
    if (pending_code != 0) return pending_code;
    if (mode < 0 || input_file) return 0;
    // One line, copied to the log as read.
    const char *text = read_input_line(uci_mode ? UCI_LINE_SIZE : LINE_SIZE);
    if (!text) {
        // The end of input ends the program as EX does, and first any search: nothing can reply
        // any more, and nothing held back runs.
        if (!input_drained()) return 0;
        drop_deferred_lines();
        pending_code = CMD_EXIT;
        ponder_hit(pending_code);
        return pending_code;
    }
    log_input(text);
    note_announcement(text, strlen(text));
    // The line's code ends the wait or the search; a ponder hit turns the search into the
    // engine's own, which goes on.
    int code = dispatch_line(text);
    if (code == CMD_PONDER_HIT) {
        ponder_hit(code);
        return 0;
    }
    pending_code = code;
    if (code != 0) ponder_hit(code);
    return code;
}

int defer_line(int reader, const char *line, int code) {
    size_t length = strcspn(line, "\r\n");
    if (deferred_count == DEFERRED_LINES || deferred_used + (int)length + 1 > DEFERRED_TEXT) {
        log_print("HELD LINE DROPPED: %.40s", line);
        return code;
    }
    deferred_reader[deferred_count] = reader;
    deferred_code[deferred_count] = code;
    deferred_start[deferred_count] = deferred_used;
    memcpy(deferred_text + deferred_used, line, length);
    deferred_text[deferred_used + length] = 0;
    deferred_used += (int)length + 1;
    deferred_count++;
    return code;
}

void drop_deferred_lines() { deferred_count = deferred_used = 0; }

int run_deferred_lines(int code) {
    static char line[UCI_LINE_SIZE];
    int count = deferred_count;
    for (int i = 0; i < count; i++) {
        if (code == CMD_EXIT && deferred_code[i] != CMD_EXIT) continue;
        copy_text(line, sizeof line, deferred_text + deferred_start[i]);
        int reader = deferred_reader[i], held = deferred_code[i];
        int now = reader == READ_BY_UCI        ? uci_command(line)
                  : reader == READ_BY_PROTOCOL ? protocol_command(line)
                                               : parse_command(line);
        // The line that ended the search answers for it; the others only when they have a code.
        if (now != 0 || held == code) code = now;
    }
    drop_deferred_lines();
    return code;
}
