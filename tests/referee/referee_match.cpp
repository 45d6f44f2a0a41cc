// The match: start-up, the games with their clocks, faults, PGN and the report.
#include "tests/referee/referee_match.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "position/board.h"
#include "tests/referee/referee_engines.h"
#include "tests/referee/referee_options.h"
#include "tests/referee/referee_protocol.h"

GameSummary game_summaries[MAX_GAMES];
int games_played = 0;
GameRecord current_game;
int64_t clock_ms[2];
FaultRecord match_fault;

// What line handling expects (phase).
constexpr int PHASE_IDLE = 0; // start-up and between moves: no move is due
constexpr int PHASE_MOVE = 1; // the awaited engine is to move
constexpr int PHASE_OVER = 2; // the game has ended: late moves are dropped, claims must match the result

// start_engine_protocol answers.
constexpr int START_OK = 0;
constexpr int START_FAULT = 1;
constexpr int START_FAILED = 2;

constexpr int PGN_LINE = 79;

static int phase = PHASE_IDLE;
static int awaited = -1; // the engine whose move is due
static bool move_arrived = false;
static char arrived_move[ARGUMENT_SIZE];
static int64_t move_arrival_ms = 0;
static int last_pong[ENGINE_COUNT];
static int ping_counter = 0;
static bool in_game = false;
static bool game_decided = false; // a resignation or a true claim ended the game
static int game_index = 0;        // the game's number less one: colours and rounds follow it
static int engine_of_colour[2];   // [0] white, [1] black
static GameSummary *summary = nullptr;
static int position_order[MAX_START_POSITIONS];
static int moves_made[2];           // moves each colour made in this game, for the control's refills
static int64_t move_started_ms = 0; // when the line the awaited move answers was written

// ---- Faults -----------------------------------------------------------------

// Returns the colour engine n plays in the current game.
static int colour_of(int n) { return engine_of_colour[0] == n ? WHITE : BLACK; }

// Reports a fault of engine n; the match ends after it.
static void raise_fault(int n, const char *kind, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
static void raise_fault(int n, const char *kind, const char *format, ...) {
    FaultRecord *f = &match_fault;
    va_list args;
    va_start(args, format);
    vsnprintf(f->detail, sizeof f->detail, format, args);
    va_end(args);
    const char *detail = f->detail, *where = f->where;
    if (in_game)
        snprintf(f->where, sizeof f->where, "game %d, move %d (%s to move)", game_index + 1,
                 current_move_number(), colour_to_move() == WHITE ? "white" : "black");
    else
        snprintf(f->where, sizeof f->where, "start-up");
    printf("FAULT: %s, engine %d \"%s\": %s: %s\n", where, n + 1, engines[n].name, kind, detail);
    fflush(stdout);
    note_transcript(n, "FAULT: %s: %s: %s", where, kind, detail);
    f->raised = true;
    f->engine = n;
    snprintf(f->kind, sizeof f->kind, "%s", kind);
    if (in_game && summary) {
        summary->plies = game_plies;
        summary->reason = END_FAULT;
        summary->result = colour_of(n) == WHITE ? RESULT_BLACK_WINS : RESULT_WHITE_WINS;
        snprintf(summary->note, sizeof summary->note, "%.24s by engine %d: %.200s", kind, n + 1, detail);
    }
}

// Reports an engine whose input is closed; returns false for the caller to pass on.
static bool input_closed(int n) {
    reap_engine(n, 200);
    raise_fault(n, "crash", "it stopped reading its input; it %s", exit_text(n));
    return false;
}

// Reports an engine whose input is closed; returns the fault status.
static int closed_fault(int n) {
    input_closed(n);
    return EXIT_FAULT;
}

// Ends the game by a resignation or a true claim.
static void decide_game(int result, int reason, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
static void decide_game(int result, int reason, const char *format, ...) {
    summary->result = result;
    summary->reason = reason;
    va_list args;
    va_start(args, format);
    vsnprintf(summary->note, sizeof summary->note, format, args);
    va_end(args);
    game_decided = true;
}

// ---- Lines from the engines ---------------------------------------------------

// Judges a result claim of engine n; false after a fault.
static bool handle_claim(int n, const char *line, const char *claimed_text) {
    int claimed = result_of_text(claimed_text);
    if (phase == PHASE_OVER) {
        // A game cut at the ply limit goes on for an engine that has not read "result" yet: its
        // next move may well mate, and that claim is no fault.
        if (claimed == summary->result || summary->reason == END_MAX_PLIES) return true;
        raise_fault(n, "false claim", "\"%s\" after the game ended %s (%s)", line,
                    result_text(summary->result), end_text(summary->reason));
        return false;
    }
    if (game_decided) return true;
    int verdict = judge_claim(claimed, colour_of(n));
    if (verdict == CLAIM_TRUE) {
        int result, reason = rules_end(&result);
        decide_game(result, reason, "engine %d claimed \"%s\"", n + 1, line);
        return true;
    }
    if (verdict == CLAIM_RESIGNATION) {
        decide_game(claimed, END_RESIGNATION, "engine %d gave up: \"%s\"", n + 1, line);
        return true;
    }
    raise_fault(n, "false claim", "\"%s\" in a position the rules do not end: %s", line, position_fen());
    return false;
}

// Acts on one line of engine n that arrived at the given time; false after a fault.
static bool handle_line(int n, const char *line, int64_t arrival) {
    EngineRecord *e = &engines[n];
    char argument[ARGUMENT_SIZE];
    switch (classify_line(line, argument, sizeof argument)) {
    case ENGINE_MOVE:
        if (phase == PHASE_OVER || game_decided) return true; // raced the end of the game
        if (phase != PHASE_MOVE || n != awaited) {
            raise_fault(n, "illegal move", "\"%s\" sent when it was not its turn", argument);
            return false;
        }
        snprintf(arrived_move, sizeof arrived_move, "%s", argument);
        move_arrival_ms = arrival;
        move_arrived = true;
        return true;
    case ENGINE_RESIGN:
        if (in_game && phase != PHASE_OVER && !game_decided)
            decide_game(colour_of(n) == WHITE ? RESULT_BLACK_WINS : RESULT_WHITE_WINS, END_RESIGNATION,
                        "engine %d resigned", n + 1);
        return true;
    case ENGINE_CLAIM:
        return !in_game || handle_claim(n, line, argument);
    case ENGINE_ILLEGAL:
        raise_fault(n, "rejected a legal move", "\"%s\"", line);
        return false;
    case ENGINE_ERROR:
        e->error_lines++;
        if (match_options.error_fault[n]) {
            raise_fault(n, "error answer", "\"%s\"", line);
            return false;
        }
        return true;
    case ENGINE_PONG:
        last_pong[n] = atoi(argument);
        return true;
    case ENGINE_FEATURE:
        answer_features(n, line);
        return true;
    case ENGINE_DRAW_OFFER:
        e->draw_offers++;
        return true; // declined by silence
    case ENGINE_USER_ERROR:
        e->user_errors++;
        return true;
    case ENGINE_THINKING:
        e->thinking_lines++;
        return true;
    default:
        return true;
    }
}

// Handles the next line before the deadline: 1 after a line, 0 at the deadline, -1 after a fault.
static int pump(int64_t deadline) {
    char line[ENGINE_LINE_SIZE];
    int n;
    int64_t arrival;
    int r = next_line(deadline, &n, line, sizeof line, &arrival);
    // A line that came after the deadline (an engine flooding its output keeps next_line busy) is too late.
    if (r == LINE_TIMEOUT || (r == LINE_READ && arrival > deadline)) return 0;
    if (r == LINE_END) {
        reap_engine(n, 500);
        raise_fault(n, "crash", "its output ended; it %s", exit_text(n));
        return -1;
    }
    return handle_line(n, line, arrival) ? 1 : -1;
}

// Pings engine n and waits for its pong; false after a fault.
static bool sync_engine(int n) {
    if (!(engines[n].features & FEATURE_PING)) return true;
    int id = ++ping_counter;
    if (!send_line(n, "ping %d", id)) return input_closed(n);
    int64_t deadline = now_ms() + match_options.timeout_ms;
    while (last_pong[n] < id) {
        int r = pump(deadline);
        if (r < 0) return false;
        if (r == 0) {
            raise_fault(n, "hang", "no \"pong %d\" within %d ms", id, match_options.timeout_ms);
            return false;
        }
    }
    return true;
}

// ---- Start-up -----------------------------------------------------------------

// Starts engine n and negotiates its features; a START_ answer.
static int start_engine_protocol(int n) {
    EngineRecord *e = &engines[n];
    const char *base = strrchr(e->argv[0], '/');
    snprintf(e->name, sizeof e->name, "%s", base ? base + 1 : e->argv[0]);
    e->features = FEATURES_VERSION_1;
    if (const char *why = spawn_engine(n, match_options.log_dir)) {
        fprintf(stderr, "zornet-referee: engine %d: %s\n", n + 1, why);
        return START_FAILED;
    }
    if (!send_line(n, "xboard") || !send_line(n, "protover 2")) {
        input_closed(n);
        return START_FAULT;
    }
    // Features until done=1; done=0 asks for a longer (still bounded) wait.
    int64_t begin = now_ms();
    while (!(e->features & FEATURE_DONE)) {
        int wait = e->features & FEATURE_WAIT ? match_options.timeout_ms : FEATURE_WAIT_MS;
        int r = pump(begin + wait);
        if (r < 0) return START_FAULT;
        if (r == 0) {
            if (!(e->features & FEATURE_WAIT)) break;
            raise_fault(n, "hang", "it sent done=0 but no done=1 within %d ms", wait);
            return START_FAULT;
        }
    }
    return sync_engine(n) ? START_OK : START_FAULT;
}

// ---- Clocks and moves -----------------------------------------------------------

// Sends "time" and "otim" to engine n, which plays colour index c.
static bool send_clocks(int n, int c) {
    if (!(engines[n].features & FEATURE_TIME)) return true;
    int64_t own = clock_ms[c] > 0 ? clock_ms[c] / 10 : 0;
    int64_t other = clock_ms[1 - c] > 0 ? clock_ms[1 - c] / 10 : 0;
    return send_line(n, "time %lld", (long long)own) && send_line(n, "otim %lld", (long long)other);
}

// Sends the start of a game to engine n; false after a fault.
static bool send_game_start(int n, const char *fen) {
    bool ok = send_line(n, "new");
    if (ok && match_options.send_random) ok = send_line(n, "random");
    ok = ok && send_line(n, "level %d %s %g", match_options.tc_moves,
                         level_base_text(match_options.tc_seconds), match_options.tc_increment);
    ok = ok && send_line(n, "post") && send_line(n, match_options.hard[n] ? "hard" : "easy");
    if (ok && fen) ok = send_position(n, fen);
    return ok || input_closed(n);
}

// Formats milliseconds as seconds with three decimals.
static const char *seconds_text(int64_t ms, char *buffer, int size) {
    snprintf(buffer, size, "%s%lld.%03lld s", ms < 0 ? "-" : "", (long long)(llabs(ms) / 1000),
             (long long)(llabs(ms) % 1000));
    return buffer;
}

// ---- PGN ------------------------------------------------------------------------

// Appends a word to the movetext, breaking lines before the PGN width.
static void pgn_word(FILE *f, const char *word, int *column) {
    int n = (int)strlen(word);
    if (*column > 0 && *column + 1 + n > PGN_LINE) {
        fputc('\n', f);
        *column = 0;
    } else if (*column > 0) {
        fputc(' ', f);
        (*column)++;
    }
    fputs(word, f);
    *column += n;
}

// Returns the PGN Termination value of the game.
static const char *termination_text(const GameSummary *s) {
    if (s->reason == END_MAX_PLIES) return "adjudication";
    if (s->reason != END_FAULT) return "normal";
    const char *kind = match_fault.kind;
    if (strcmp(kind, "time forfeit") == 0) return "time forfeit";
    if (strcmp(kind, "hang") == 0 || strcmp(kind, "crash") == 0) return "abandoned";
    return "rules infraction";
}

// Writes the PGN TimeControl value.
static const char *time_control_text() {
    static char text[64];
    const MatchOptions &o = match_options;
    if (o.tc_moves > 0 && o.tc_increment == 0)
        snprintf(text, sizeof text, "%d/%g", o.tc_moves, o.tc_seconds);
    else if (o.tc_moves > 0)
        snprintf(text, sizeof text, "%d/%g+%g", o.tc_moves, o.tc_seconds, o.tc_increment);
    else if (o.tc_increment == 0)
        snprintf(text, sizeof text, "%g", o.tc_seconds);
    else
        snprintf(text, sizeof text, "%g+%g", o.tc_seconds, o.tc_increment);
    return text;
}

// Appends the current game to the PGN file.
static void write_pgn(const GameSummary *s) {
    if (!match_options.pgn_file) return;
    FILE *f = fopen(match_options.pgn_file, "ae");
    if (!f) {
        fprintf(stderr, "zornet-referee: cannot write %s\n", match_options.pgn_file);
        return;
    }
    char date[16];
    time_t t = time(nullptr);
    struct tm local;
    localtime_r(&t, &local);
    strftime(date, sizeof date, "%Y.%m.%d", &local);
    // A name with a quote or a backslash would end its tag early.
    for (int n = 0; n < ENGINE_COUNT; n++)
        for (char *c = engines[n].name; *c; c++)
            if (*c == '"' || *c == '\\') *c = '\'';
    char host[64] = "?";
    if (gethostname(host, sizeof host) != 0) snprintf(host, sizeof host, "?");
    host[sizeof host - 1] = 0;
    fprintf(f, "[Event \"%s\"]\n[Site \"%s\"]\n[Date \"%s\"]\n[Round \"%d\"]\n", match_options.event, host,
            date, game_index + 1);
    fprintf(f, "[White \"%s\"]\n[Black \"%s\"]\n[Result \"%s\"]\n", engines[s->white].name,
            engines[1 - s->white].name, result_text(s->result));
    if (strcmp(current_game.start, "startpos") != 0)
        fprintf(f, "[SetUp \"1\"]\n[FEN \"%s\"]\n", current_game.start);
    fprintf(f, "[PlyCount \"%d\"]\n[TimeControl \"%s\"]\n[Termination \"%s\"]\n\n", s->plies,
            time_control_text(), termination_text(s));
    int column = 0;
    char word[64];
    for (int p = 0; p < s->plies; p++) {
        int plies = p + (current_game.start_colour == BLACK ? 1 : 0);
        int number = current_game.start_fullmove + plies / 2;
        if (plies % 2 == 0 || p == 0) {
            snprintf(word, sizeof word, plies % 2 == 0 ? "%d." : "%d...", number);
            pgn_word(f, word, &column);
        }
        pgn_word(f, current_game.san[p], &column);
        snprintf(word, sizeof word, "{[%%emt %d.%03d]}", current_game.move_ms[p] / 1000,
                 current_game.move_ms[p] % 1000);
        pgn_word(f, word, &column);
    }
    char note[GAME_NOTE_SIZE + 8];
    snprintf(note, sizeof note, "{%s%s%s}", end_text(s->reason), s->note[0] ? ": " : "", s->note);
    for (char *c = note + 1; c[1]; c++)
        if (*c == '{' || *c == '}') *c = '\'';
    pgn_word(f, note, &column);
    pgn_word(f, result_text(s->result), &column);
    fputs("\n\n", f);
    fclose(f);
}

// ---- Games ----------------------------------------------------------------------

// Prints the time each move of the current game took.
static void print_move_times(const GameSummary *s) {
    printf("game %d move times (ms):", game_index + 1);
    for (int p = 0; p < s->plies; p++)
        printf(" %d", current_game.move_ms[p]);
    printf("\n");
    fflush(stdout);
}

// Records the time one move took for colour index c.
static void record_move_time(int c, int64_t used) {
    current_game.move_ms[game_plies] = (int)used;
    if (used > summary->longest_ms[c]) summary->longest_ms[c] = used;
    if (clock_ms[c] < summary->min_clock_ms[c]) summary->min_clock_ms[c] = clock_ms[c];
}

// Waits for the move of engine e (colour index c); false after a fault or when the game was decided.
static bool await_move(int e, int c) {
    int64_t started = move_started_ms = engines[e].last_write_ms;
    phase = PHASE_MOVE;
    awaited = e;
    move_arrived = false;
    int64_t budget =
        (clock_ms[c] > 0 ? clock_ms[c] : 0) + match_options.grace_ms + match_options.hang_margin_ms;
    while (!move_arrived && !game_decided) {
        int r = pump(started + budget);
        if (r < 0) return false;
        if (r == 0) {
            raise_fault(e, "hang", "no move within %lld ms (%lld ms on its clock, grace %d ms, margin %d ms)",
                        (long long)budget, (long long)clock_ms[c], match_options.grace_ms,
                        match_options.hang_margin_ms);
            return false;
        }
    }
    phase = PHASE_IDLE;
    return true;
}

// Plays the move that arrived for engine e (colour index c); false after a fault.
static bool take_move(int e, int c, int *end, char *relay, int relay_size) {
    int64_t used = move_arrival_ms - move_started_ms;
    int slot = find_engine_move(arrived_move);
    if (!slot) {
        raise_fault(e, "illegal move", "\"%s\" in %s", arrived_move, position_fen());
        return false;
    }
    clock_ms[c] -= used;
    record_move_time(c, used);
    if (clock_ms[c] < -match_options.grace_ms) {
        raise_fault(e, "time forfeit", "its move %s took %lld ms and left %lld ms on its clock (grace %d ms)",
                    arrived_move, (long long)used, (long long)clock_ms[c], match_options.grace_ms);
        return false;
    }
    clock_ms[c] += match_options.tc_increment_ms;
    moves_made[c]++;
    if (match_options.tc_moves > 0 && moves_made[c] % match_options.tc_moves == 0)
        clock_ms[c] += match_options.tc_base_ms;
    // The texts depend on the legal list, so they are written before the move is played.
    snprintf(relay, relay_size, "%s", move_for_engine(1 - e, slot));
    char san[SAN_TEXT_SIZE];
    snprintf(san, sizeof san, "%s", san_text(slot));
    int p = game_plies;
    play_game_move(slot);
    if (side_in_check())
        snprintf(current_game.san[p], SAN_TEXT_SIZE, "%.10s%c", san, legal_move_count() ? '+' : '#');
    else
        snprintf(current_game.san[p], SAN_TEXT_SIZE, "%s", san);
    int result;
    *end = rules_end(&result);
    if (*end == END_NONE && game_plies >= match_options.max_plies) {
        *end = END_MAX_PLIES;
        result = RESULT_DRAW;
    }
    if (*end != END_NONE) {
        summary->result = result;
        summary->reason = *end;
    }
    return true;
}

// Plays the match's game g (0 its first); 0 when it was played, EXIT_FAULT after a fault, EXIT_USAGE when
// it was refused.
static int play_game(int g) {
    // Game numbers start at --first-game; colours alternate by number and each pair of numbers has a
    // position.
    game_index = match_options.first_game - 1 + g;
    const char *start =
        match_options.positions[position_order[(game_index / 2) % match_options.position_count]];
    set_up_start(start);
    bool from_fen = strcmp(start, "startpos") != 0;
    int white = game_index % 2;
    engine_of_colour[0] = white;
    engine_of_colour[1] = 1 - white;
    summary = &game_summaries[g];
    memset(summary, 0, sizeof *summary);
    summary->white = white;
    snprintf(current_game.start, sizeof current_game.start, "%s", from_fen ? position_fen() : "startpos");
    current_game.start_fullmove = start_fullmove;
    current_game.start_colour = start_colour;
    for (int n = 0; n < ENGINE_COUNT; n++) {
        if (from_fen && !(engines[n].features & FEATURE_SETBOARD) && !edit_can_carry()) {
            fprintf(stderr,
                    "zornet-referee: game %d refused: engine %d \"%s\" has no setboard feature, and the edit "
                    "commands cannot carry the castling rights or the en-passant capture of %s\n",
                    game_index + 1, n + 1, engines[n].name, current_game.start);
            return EXIT_USAGE;
        }
    }
    in_game = true;
    game_decided = false;
    phase = PHASE_IDLE;
    for (int n = 0; n < ENGINE_COUNT; n++)
        note_transcript(n, "game %d: %s", game_index + 1, current_game.start);
    for (int n = 0; n < ENGINE_COUNT; n++)
        if (!send_game_start(n, from_fen ? current_game.start : nullptr)) return EXIT_FAULT;
    for (int n = 0; n < ENGINE_COUNT; n++)
        if (!sync_engine(n)) return EXIT_FAULT;
    clock_ms[0] = clock_ms[1] = match_options.tc_base_ms;
    moves_made[0] = moves_made[1] = 0;
    summary->min_clock_ms[0] = summary->min_clock_ms[1] = match_options.tc_base_ms;
    // After "new" an engine plays black and answers white's moves; set-up positions leave both forced.
    bool needs_go[ENGINE_COUNT];
    needs_go[white] = true;
    needs_go[1 - white] = from_fen;
    int end = END_NONE;
    while (end == END_NONE && !game_decided) {
        int c = colour_to_move() == WHITE ? 0 : 1;
        int e = engine_of_colour[c], other = 1 - e;
        if (needs_go[e]) {
            if (!send_clocks(e, c) || !send_line(e, "go")) return closed_fault(e);
            needs_go[e] = false;
        }
        if (!await_move(e, c)) return EXIT_FAULT;
        if (game_decided) break;
        char relay[ARGUMENT_SIZE];
        if (!take_move(e, c, &end, relay, sizeof relay)) return EXIT_FAULT;
        if (end != END_NONE) {
            // The last move goes to the other engine too, as a GUI shows it.
            if (!send_line(other, "%s", relay)) return closed_fault(other);
            break;
        }
        if (match_options.ping_every > 0 && game_plies % match_options.ping_every == 0) {
            if (!sync_engine(e) || !sync_engine(other)) return EXIT_FAULT;
            if (game_decided) break;
        }
        if (!send_clocks(other, 1 - c) || !send_line(other, "%s", relay)) return closed_fault(other);
        if (needs_go[other]) {
            if (!send_line(other, "go")) return closed_fault(other);
            needs_go[other] = false;
        }
    }
    // The end: the result to both, then a ping each so that late claims are checked too.
    phase = PHASE_OVER;
    summary->plies = game_plies;
    for (int n = 0; n < ENGINE_COUNT; n++)
        if (!send_line(n, "result %s {%s}", result_text(summary->result), end_text(summary->reason)))
            return closed_fault(n);
    for (int n = 0; n < ENGINE_COUNT; n++)
        if (!sync_engine(n)) return EXIT_FAULT;
    return 0;
}

// ---- The match ----------------------------------------------------------------------

// Kills the engines' process groups when the referee itself is stopped.
static void stop_on_signal(int sig) {
    for (int n = 0; n < ENGINE_COUNT; n++)
        if (engines[n].pid > 0) kill(-engines[n].pid, SIGKILL);
    signal(sig, SIG_DFL);
    raise(sig);
}

// Shuffles the order of the start positions with the seed (or keeps the file order).
static void order_positions() {
    int count = match_options.position_count;
    for (int i = 0; i < count; i++)
        position_order[i] = i;
    if (!match_options.shuffle) return;
    uint32_t state = match_options.seed * 2654435761u + 1;
    for (int i = count - 1; i > 0; i--) {
        state = state * 1103515245u + 12345u;
        int j = (int)((state >> 8) % (uint32_t)(i + 1));
        int t = position_order[i];
        position_order[i] = position_order[j];
        position_order[j] = t;
    }
}

// Prints the summary lines and the score.
static void print_report() {
    double score[ENGINE_COUNT] = {0, 0};
    for (int g = 0; g < games_played; g++) {
        const GameSummary *s = &game_summaries[g];
        char a[32], b[32], c[32], d[32];
        printf("game %d: %s %s, %d plies; white %s (engine %d) min clock %s, longest move %s; black %s "
               "(engine %d) "
               "min clock %s, longest move %s%s%s\n",
               match_options.first_game + g, result_text(s->result), end_text(s->reason), s->plies,
               engines[s->white].name, s->white + 1, seconds_text(s->min_clock_ms[0], a, sizeof a),
               seconds_text(s->longest_ms[0], b, sizeof b), engines[1 - s->white].name, 2 - s->white,
               seconds_text(s->min_clock_ms[1], c, sizeof c), seconds_text(s->longest_ms[1], d, sizeof d),
               s->note[0] ? "; " : "", s->note);
        int black = 1 - s->white;
        if (s->result == RESULT_WHITE_WINS)
            score[s->white] += 1;
        else if (s->result == RESULT_BLACK_WINS)
            score[black] += 1;
        else if (s->result == RESULT_DRAW)
            score[s->white] += 0.5, score[black] += 0.5;
    }
    for (int n = 0; n < ENGINE_COUNT; n++)
        printf(
            "engine %d \"%s\": %d thinking lines, %d Error lines, %d tellusererror lines, %d draw offers\n",
            n + 1, engines[n].name, engines[n].thinking_lines, engines[n].error_lines, engines[n].user_errors,
            engines[n].draw_offers);
    printf("score: engine 1 \"%s\" %.1f, engine 2 \"%s\" %.1f, %d game%s%s\n", engines[0].name, score[0],
           engines[1].name, score[1], games_played, games_played == 1 ? "" : "s",
           match_fault.raised ? ", FAULT" : "");
    fflush(stdout);
}

// Checks the engines' command lines and every start position before anything runs; -1 or an exit status.
static int check_match() {
    for (int n = 0; n < ENGINE_COUNT; n++) {
        EngineRecord *e = &engines[n];
        if (!split_command(e, match_options.engine_command[n])) {
            fprintf(stderr, "zornet-referee: engine %d: cannot read the command line \"%s\"\n", n + 1,
                    match_options.engine_command[n]);
            return EXIT_USAGE;
        }
        if (!find_program(e)) {
            if (match_options.skip_missing) {
                printf("SKIPPED: engine %d program \"%s\" is not installed\n", n + 1, e->argv[0]);
                return EXIT_SKIPPED;
            }
            fprintf(stderr, "zornet-referee: engine %d: no program \"%s\"\n", n + 1, e->argv[0]);
            return EXIT_USAGE;
        }
    }
    for (int i = 0; i < match_options.position_count; i++) {
        if (const char *why = set_up_start(match_options.positions[i])) {
            fprintf(stderr, "zornet-referee: start position %d \"%s\" refused: %s\n", i + 1,
                    match_options.positions[i], why);
            return EXIT_USAGE;
        }
    }
    return -1;
}

int run_match() {
    for (int n = 0; n < ENGINE_COUNT; n++)
        engines[n].to_engine = engines[n].from_engine = -1;
    start_rules();
    memset(&match_fault, 0, sizeof match_fault);
    int status = check_match();
    if (status >= 0) return status;
    signal(SIGPIPE, SIG_IGN);
    signal(SIGINT, stop_on_signal);
    signal(SIGTERM, stop_on_signal);
    match_start_ms = now_ms();
    if (match_options.log_dir) mkdir(match_options.log_dir, 0755); // an existing one is used as it is
    order_positions();
    status = 0;
    for (int n = 0; n < ENGINE_COUNT && status == 0; n++) {
        int r = start_engine_protocol(n);
        if (r == START_FAILED)
            status = EXIT_USAGE;
        else if (r == START_FAULT)
            status = EXIT_FAULT;
    }
    for (int g = 0; g < match_options.games && status == 0; g++) {
        // An engine without reuse=1 gets a fresh process for every game.
        for (int n = 0; n < ENGINE_COUNT && g > 0 && status == 0; n++) {
            if (engines[n].features & FEATURE_REUSE) continue;
            stop_engine(n, match_options.timeout_ms);
            int r = start_engine_protocol(n);
            status = r == START_FAILED ? EXIT_USAGE : r == START_FAULT ? EXIT_FAULT : 0;
        }
        if (status != 0) break;
        status = play_game(g);
        if (status == EXIT_USAGE) break;
        games_played = g + 1;
        write_pgn(&game_summaries[g]);
        print_move_times(&game_summaries[g]);
        in_game = false;
    }
    in_game = false;
    for (int n = 0; n < ENGINE_COUNT; n++)
        stop_engine(n, match_options.timeout_ms);
    print_report();
    return status;
}
