// The xboard protocol as the referee speaks it.
#include "tests/referee/referee_protocol.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "notation/notation.h"
#include "position/board.h"
#include "tests/referee/referee_engines.h"
#include "tests/referee/referee_rules.h"

// Features a GUI knows; any other name is rejected.
static constexpr const char *KNOWN_FEATURES[] = {
    "ping",  "setboard", "playother", "san",      "usermove", "time", "draw",    "sigint",   "sigterm",
    "reuse", "analyze",  "myname",    "variants", "colors",   "ics",  "name",    "pause",    "nps",
    "debug", "memory",   "smp",       "egt",      "option",   "done", "exclude", "setscore", "highlight",
};

// The words before the move in the older form of a move line.
static constexpr const char *OLD_MOVE_FORM = "My move is";

// Tells whether line begins with word followed by the end or a blank.
static bool starts_with_word(const char *line, const char *word) {
    size_t n = strlen(word);
    // After n matching characters, line[n] is at worst the terminator. The test on it keeps "move"
    // from matching "moves", and "telluser" from matching "tellusererror".
    return strncmp(line, word, n) == 0 && (line[n] == 0 || isspace((unsigned char)line[n]));
}

// Copies the first word of the text, after its leading blanks.
static void copy_word(const char *from, char *to, int size) {
    while (*from && isspace((unsigned char)*from))
        from++;
    int k = 0;
    // A word longer than size - 1 characters is cut, because the last place is kept for the
    // terminator; size must be at least 1.
    while (*from && !isspace((unsigned char)*from) && k < size - 1)
        to[k++] = *from++;
    to[k] = 0;
}

// The first test that fits decides the kind, so the order below matters. Only move, result, pong,
// illegal-move and error lines fill the argument; for every other kind it comes back empty.
int classify_line(const char *line, char *argument, int size) {
    argument[0] = 0;
    if (starts_with_word(line, "move")) {
        copy_word(line + 4, argument, size);
        return ENGINE_MOVE;
    }
    // The older form, which GNU Chess 6 still writes in xboard mode: "My move is : e2e4".
    if (strncmp(line, OLD_MOVE_FORM, strlen(OLD_MOVE_FORM)) == 0) {
        const char *p = line + strlen(OLD_MOVE_FORM);
        while (*p == ' ')
            p++;
        // Without the colon the line is not taken as a move and goes on to the tests below.
        if (*p == ':') {
            copy_word(p + 1, argument, size);
            return ENGINE_MOVE;
        }
    }
    if (starts_with_word(line, "resign")) return ENGINE_RESIGN;
    const char *results[] = {"1-0", "0-1", "1/2-1/2"};
    for (const char *r : results) {
        // Results must be tested before the digit test at the end: "1-0 {White mates}" also begins
        // with a digit and would otherwise count as thinking output.
        if (starts_with_word(line, r)) {
            snprintf(argument, size, "%s", r);
            return ENGINE_CLAIM;
        }
    }
    // A plain prefix test, since a colon may follow directly, as in "Illegal move: e2e5". The
    // whole line is kept, cut to size.
    if (strncmp(line, "Illegal move", 12) == 0) {
        snprintf(argument, size, "%s", line);
        return ENGINE_ILLEGAL;
    }
    if (strncmp(line, "Error", 5) == 0) {
        snprintf(argument, size, "%s", line);
        return ENGINE_ERROR;
    }
    if (starts_with_word(line, "pong")) {
        copy_word(line + 4, argument, size);
        return ENGINE_PONG;
    }
    if (starts_with_word(line, "feature")) return ENGINE_FEATURE;
    if (starts_with_word(line, "offer")) return ENGINE_DRAW_OFFER;
    if (starts_with_word(line, "tellusererror")) return ENGINE_USER_ERROR;
    if (starts_with_word(line, "telluser")) return ENGINE_TELLUSER;
    // Leading blanks are skipped for thinking output only; the keywords above must begin in the
    // first column.
    const char *p = line;
    while (*p == ' ' || *p == '\t')
        p++;
    if (isdigit((unsigned char)*p)) return ENGINE_THINKING;
    return ENGINE_OTHER;
}

// Tells whether a feature name is one a GUI knows.
static bool known_feature(const char *name) {
    for (const char *f : KNOWN_FEATURES)
        if (strcmp(f, name) == 0) return true;
    return false;
}

// Sets or clears a feature bit from a boolean value.
static void set_feature(EngineRecord *e, int bit, const char *value) {
    // Only the exact text "1" sets the bit. "0", any other text and the empty value of a bare name
    // all clear it.
    if (strcmp(value, "1") == 0)
        e->features |= bit;
    else
        e->features &= ~bit;
}

// One line may carry several features, as in: feature ping=1 myname="A B" done=1. Each pass of the
// loop consumes one name with its optional value and answers it, so answers go out in the order of
// the line. The line must begin with the word "feature", which is skipped by its length;
// classify_line has checked this when it returns ENGINE_FEATURE.
void answer_features(int n, const char *line) {
    EngineRecord *e = &engines[n];
    const char *p = line + strlen("feature");
    for (;;) {
        while (*p && isspace((unsigned char)*p))
            p++;
        if (!*p) return;
        char name[64], value[ENGINE_NAME_SIZE * 4];
        int k = 0;
        while (*p && *p != '=' && !isspace((unsigned char)*p)) {
            // Characters that do not fit are dropped but still consumed, so the next feature is
            // read from the right place.
            if (k < (int)sizeof name - 1) name[k++] = *p;
            p++;
        }
        name[k] = 0;
        k = 0;
        if (*p == '=') {
            p++;
            bool quoted = *p == '"';
            if (quoted) p++;
            // A quoted value may hold blanks and runs to the closing quote, or to the end of the
            // line if that quote is absent. An unquoted one ends at the first blank.
            while (*p && (quoted ? *p != '"' : !isspace((unsigned char)*p))) {
                if (k < (int)sizeof value - 1) value[k++] = *p;
                p++;
            }
            if (quoted && *p == '"') p++;
        }
        value[k] = 0;
        // A value without a name, such as "=1", has been consumed by now and gets no answer.
        if (!name[0]) continue;
        if (!known_feature(name)) {
            send_line(n, "rejected %s", name);
            continue;
        }
        if (strcmp(name, "ping") == 0)
            set_feature(e, FEATURE_PING, value);
        else if (strcmp(name, "setboard") == 0)
            set_feature(e, FEATURE_SETBOARD, value);
        else if (strcmp(name, "san") == 0)
            set_feature(e, FEATURE_SAN, value);
        else if (strcmp(name, "usermove") == 0)
            set_feature(e, FEATURE_USERMOVE, value);
        else if (strcmp(name, "time") == 0)
            set_feature(e, FEATURE_TIME, value);
        else if (strcmp(name, "reuse") == 0)
            set_feature(e, FEATURE_REUSE, value);
        else if (strcmp(name, "myname") == 0 && value[0])
            snprintf(e->name, sizeof e->name, "%.79s", value);
        else if (strcmp(name, "done") == 0) {
            // Any value but "1" records a request to wait. The two bits are independent: a later
            // done=1 sets FEATURE_DONE and leaves FEATURE_WAIT set.
            if (strcmp(value, "1") == 0)
                e->features |= FEATURE_DONE;
            else
                e->features |= FEATURE_WAIT;
        }
        // Known names without a branch above, such as "colors", are accepted too, but nothing is
        // stored for them.
        send_line(n, "accepted %s", name);
    }
}

// The text lives in one static buffer, which the next call overwrites, including a call through
// send_move. With both features on it reads "usermove Nf3"; with neither, "g1f3".
const char *move_for_engine(int n, int slot) {
    static char text[SAN_TEXT_SIZE + 16];
    const EngineRecord *e = &engines[n];
    const char *move = e->features & FEATURE_SAN ? san_text(slot) : coordinate_text(slot);
    snprintf(text, sizeof text, "%s%s", e->features & FEATURE_USERMOVE ? "usermove " : "", move);
    return text;
}

bool send_move(int n, int slot) { return send_line(n, "%s", move_for_engine(n, slot)); }

// Edit commands name pieces and squares only. If the h1 rook has moved away and come back,
// home_square_rights still reports the right while castling_rights does not, so the two differ and
// the answer is false.
bool edit_can_carry() { return castling_rights() == home_square_rights() && !en_passant_possible(); }

// Sends the edit commands for the board: all pieces of white, then of black.
static bool send_edit(int n) {
    const EngineRecord *e = &engines[n];
    bool ok = true;
    // Edit mode keeps the side to move, so black's turn comes from a move played first.
    if (colour_to_move() == BLACK) {
        // This move has to be legal in the position the engine holds at this moment; the "#" below
        // then clears the board it was played on.
        const char *a3 = e->features & FEATURE_SAN ? "a3" : "a2a3";
        ok = send_line(n, "%s%s", e->features & FEATURE_USERMOVE ? "usermove " : "", a3);
    }
    // Each send hangs on the ones before it, so after the first failure nothing more is sent and
    // false is returned.
    ok = ok && send_line(n, "edit") && send_line(n, "#");
    const int colours[2] = {WHITE, BLACK};
    for (int colour : colours) {
        if (colour == BLACK) ok = ok && send_line(n, "c");
        // Walks the mailbox from a8 (21) to h1 (98). A king on square 95 gives file 'a' + 5 - 1 =
        // 'e' and rank '1' + 5 / 10 = '1', hence "Ke1".
        for (int sq = 21; sq <= 98 && ok; sq++) {
            if (!is_playing_square(sq) || !(board[sq] & colour)) continue;
            char letter = (char)toupper((unsigned char)piece_letter(board[sq]));
            ok = send_line(n, "%c%c%c", letter, (char)('a' + sq % 10 - 1), (char)('1' + (100 - sq) / 10));
        }
    }
    return ok && send_line(n, ".");
}

bool send_position(int n, const char *fen) {
    // Force mode comes first so that the engine does not start to play while the position is being
    // changed.
    if (!send_line(n, "force")) return false;
    // The text is used in this form only. The edit form reads the referee's own board, which must
    // already hold the same position.
    if (engines[n].features & FEATURE_SETBOARD) return send_line(n, "setboard %s", fen);
    return send_edit(n);
}

// Rounds to whole seconds first: 300 gives "5", 90 gives "1:30", 59.6 gives "1" and 0.4 gives
// "0:01". The static buffer is overwritten by the next call.
const char *level_base_text(double seconds) {
    static char text[32];
    long whole = lround(seconds);
    // The level line carries whole seconds; a control below one second still says one.
    if (whole < 1) whole = 1;
    if (whole % 60 == 0)
        snprintf(text, sizeof text, "%ld", whole / 60);
    else
        snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}
