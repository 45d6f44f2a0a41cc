// The match's games in referee processes, the counts, the SPRT and the report lines.
#include "tools/match_games.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/referee/referee_options.h"
#include "tools/match_openings.h"
#include "tools/match_plan.h"

MatchCounts match_counts;
int match_faults = 0;

// Game states (0: not started yet).
constexpr int8_t GAME_RUNNING = 1;
constexpr int8_t GAME_DONE = 2;
constexpr int8_t GAME_DROPPED = 3; // stopped in flight, not counted

constexpr int PATH_SIZE = 1024;
constexpr int REFEREE_WORDS = MAX_REFEREE_OPTIONS + 24;
constexpr int POLL_MS = 1000;
constexpr int STOP_WAIT_MS = 3000; // a stopped referee's time to take its engines down
constexpr int NUMBER_TEXT_SIZE = 16;

// A running game's referee process.
struct Slot {
    pid_t pid; // 0 when free
    int from_child;
    int game;
    GameReport report;
    int received; // bytes of the report read so far
};

static Slot slots[MAX_CONCURRENCY];
static int8_t game_state[MAX_MATCH_GAMES + 2];  // by game number
static int8_t game_points[MAX_MATCH_GAMES + 2]; // engine 1's half points
static char scratch_dir[PATH_SIZE];             // the games' PGN files until their turn comes
static char engine_names[ENGINE_COUNT][ENGINE_NAME_SIZE];
static int next_game = 1;     // the next game to start
static int next_pgn_game = 1; // the next game the PGN file takes
static int decision = SPRT_CONTINUE;
static bool stopping = false;
static bool setup_failed = false; // a game could not be played

// ---- The referee of one game ------------------------------------------------

// Writes a scratch file's path for game g.
static void scratch_path(char *path, int size, int g) {
    snprintf(path, size, "%s/game-%d.pgn", scratch_dir, g);
}

// Builds the referee's command line for game g; returns the number of words.
static int referee_words(int g, const char **words, char *number, char *log_dir, char *pgn) {
    int n = 0;
    snprintf(number, NUMBER_TEXT_SIZE, "%d", g);
    words[n++] = "zornet-referee";
    words[n++] = "--games";
    words[n++] = "1";
    words[n++] = "--first-game";
    words[n++] = number;
    words[n++] = "--tc";
    words[n++] = match_plan.control;
    words[n++] = "--fen";
    words[n++] = opening_fens[((g - 1) / 2) % opening_count];
    words[n++] = "--event";
    words[n++] = MATCH_EVENT; // an --event among the referee options comes later and wins
    if (match_plan.pgn_file) {
        scratch_path(pgn, PATH_SIZE, g);
        words[n++] = "--pgn";
        words[n++] = pgn;
    }
    if (match_plan.log_dir) {
        snprintf(log_dir, PATH_SIZE, "%s/game-%d", match_plan.log_dir, g);
        words[n++] = "--log";
        words[n++] = log_dir;
    }
    for (int i = 0; i < match_plan.referee_option_count; i++)
        words[n++] = match_plan.referee_options[i];
    words[n++] = match_plan.engine_command[0];
    words[n++] = match_plan.engine_command[1];
    words[n] = nullptr;
    return n;
}

// Writes the whole record to the pipe; false when it cannot.
static bool write_all(int fd, const void *data, size_t size) {
    const char *p = (const char *)data;
    while (size > 0) {
        ssize_t w = write(fd, p, size);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        size -= (size_t)w;
    }
    return true;
}

// Plays game g in this (child) process and hands the report to the parent; never returns.
[[noreturn]] static void play_in_child(int g, int to_parent) {
    // The parent's handlers stop its children: here the referee's own take over.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    for (const Slot &s : slots)
        if (s.pid > 0) close(s.from_child);
    const char *words[REFEREE_WORDS + 1];
    char number[NUMBER_TEXT_SIZE], log_dir[PATH_SIZE], pgn[PATH_SIZE];
    int count = referee_words(g, words, number, log_dir, pgn);
    // The referee's own report goes beside the transcripts, or nowhere.
    char out_path[PATH_SIZE + 16] = "/dev/null";
    if (match_plan.log_dir) {
        mkdir(log_dir, 0755);
        snprintf(out_path, sizeof out_path, "%s/referee.out", log_dir);
    }
    int out = open(out_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        close(out);
    }
    int status = read_options(count, const_cast<char **>(words));
    if (status < 0) status = run_match();
    static GameReport report;
    memset(&report, 0, sizeof report);
    report.status = status;
    report.played = games_played;
    report.summary = game_summaries[0];
    report.fault = match_fault;
    for (int n = 0; n < ENGINE_COUNT; n++)
        snprintf(report.names[n], ENGINE_NAME_SIZE, "%s", engines[n].name);
    write_all(to_parent, &report, sizeof report);
    fflush(nullptr);
    _exit(status);
}

// Starts game g in a free slot; false when no process could be made.
static bool start_game(Slot *s, int g) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        fprintf(stderr, "zornet-match: no pipe for game %d: %s\n", g, strerror(errno));
        return false;
    }
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        fprintf(stderr, "zornet-match: cannot start game %d: %s\n", g, strerror(errno));
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (pid == 0) {
        close(ends[0]);
        play_in_child(g, ends[1]);
    }
    close(ends[1]);
    s->pid = pid;
    s->from_child = ends[0];
    s->game = g;
    s->received = 0;
    game_state[g] = GAME_RUNNING;
    return true;
}

// ---- Results ------------------------------------------------------------------

int report_points(const GameReport *r) {
    if (r->played > 0) {
        const GameSummary *s = &r->summary;
        if (s->result == RESULT_DRAW) return 1;
        if (s->result != RESULT_WHITE_WINS && s->result != RESULT_BLACK_WINS) return -1;
        bool white_won = s->result == RESULT_WHITE_WINS;
        return white_won == (s->white == 0) ? 2 : 0;
    }
    // A fault before the game began loses it for the engine at fault.
    if (r->fault.raised) return r->fault.engine == 0 ? 0 : 2;
    return -1;
}

// Formats an Elo value, or an infinite one.
static const char *elo_text(double elo, char *buffer, int size, bool sign) {
    if (elo == 0) elo = 0; // an even score gives -0
    if (std::isinf(elo))
        snprintf(buffer, size, "%sinf", elo < 0 ? "-" : sign ? "+" : "");
    else
        snprintf(buffer, size, sign ? "%+.1f" : "%.1f", elo);
    return buffer;
}

// Returns the text of the match's decision for the result line.
static const char *decision_text() {
    if (setup_failed) return "stopped: a game could not be played";
    if (decision == SPRT_H0) return "H0 accepted";
    if (decision == SPRT_H1) return "H1 accepted";
    if (stopping && match_faults > 0) return "stopped by a fault";
    if (match_plan.sprt) return "no decision within the game limit";
    return "all games played";
}

// Prints the counts as a progress line or, with final, the result line.
static void print_standing(bool final) {
    const MatchCounts *c = &match_counts;
    int games = c->wins + c->draws + c->losses;
    printf("%s: W-D-L %d-%d-%d of %d game%s", final ? "Result" : "Progress", c->wins, c->draws, c->losses,
           games, games == 1 ? "" : "s");
    if (games > 0) {
        double elo, error = elo_error(c, match_plan.model, &elo);
        char a[32], b[32];
        printf(", score %.1f %%, Elo %s +/- %s", 100 * game_score(c), elo_text(elo, a, sizeof a, true),
               elo_text(error, b, sizeof b, false));
    }
    if (match_plan.model == MODEL_PENTANOMIAL)
        printf(", pairs %d-%d-%d-%d-%d", c->pairs[0], c->pairs[1], c->pairs[2], c->pairs[3], c->pairs[4]);
    if (match_plan.sprt)
        printf(", LLR %.2f (%.2f, %.2f)", sprt_llr(c, match_plan.model, match_plan.elo0, match_plan.elo1),
               sprt_lower_bound(match_plan.alpha, match_plan.beta),
               sprt_upper_bound(match_plan.alpha, match_plan.beta));
    printf(", %d fault%s", match_faults, match_faults == 1 ? "" : "s");
    if (final) printf(": %s", decision_text());
    printf("\n");
    fflush(stdout);
}

// Prints the line of game g.
static void print_game(int g, const GameReport *r, int points) {
    const GameSummary *s = &r->summary;
    int white = (g - 1) % 2;
    printf("game %d (opening %d, engine %d \"%s\" white): ", g, (g - 1) / 2 % opening_count + 1, white + 1,
           r->names[white]);
    if (r->played > 0)
        printf("%s %s, %d plies%s%s\n", result_text(s->result), end_text(s->reason), s->plies,
               s->note[0] ? "; " : "", s->note);
    else
        printf("%s, a fault before the game began\n", (points == 2) == (white == 0) ? "1-0" : "0-1");
    fflush(stdout);
}

// Appends the finished games to the PGN file in game order, as far as the order allows.
static void write_pgn_in_order() {
    while (next_pgn_game < next_game &&
           (game_state[next_pgn_game] == GAME_DONE || game_state[next_pgn_game] == GAME_DROPPED)) {
        char path[PATH_SIZE];
        scratch_path(path, sizeof path, next_pgn_game);
        if (match_plan.pgn_file && game_state[next_pgn_game] == GAME_DONE) {
            FILE *in = fopen(path, "re");
            FILE *out = fopen(match_plan.pgn_file, "ae");
            if (!out) fprintf(stderr, "zornet-match: cannot write %s\n", match_plan.pgn_file);
            char buffer[8192];
            size_t n;
            while (in && out && (n = fread(buffer, 1, sizeof buffer, in)) > 0)
                fwrite(buffer, 1, n, out);
            if (in) fclose(in);
            if (out && fclose(out) != 0)
                fprintf(stderr, "zornet-match: cannot write %s\n", match_plan.pgn_file);
        }
        unlink(path);
        next_pgn_game++;
    }
}

// Stops the match: no more games start, the running ones are ended and not counted.
static void stop_running_games() {
    stopping = true;
    for (Slot &s : slots)
        if (s.pid > 0) kill(s.pid, SIGTERM);
}

// Counts the report of game g.
static void count_game(int g, const GameReport *r) {
    int points = report_points(r);
    if (points < 0 || (r->status != 0 && r->status != EXIT_FAULT)) {
        fprintf(stderr, "zornet-match: game %d could not be played (referee status %d)\n", g, r->status);
        game_state[g] = GAME_DROPPED;
        setup_failed = true;
        stop_running_games();
        return;
    }
    for (int n = 0; n < ENGINE_COUNT; n++)
        if (!engine_names[n][0]) snprintf(engine_names[n], ENGINE_NAME_SIZE, "%s", r->names[n]);
    game_state[g] = GAME_DONE;
    game_points[g] = (int8_t)points;
    MatchCounts *c = &match_counts;
    if (points == 2)
        c->wins++;
    else if (points == 1)
        c->draws++;
    else
        c->losses++;
    int partner = g % 2 ? g + 1 : g - 1;
    if (game_state[partner] == GAME_DONE) c->pairs[points + game_points[partner]]++;
    print_game(g, r, points);
    if (r->fault.raised) {
        match_faults++;
        printf("FAULT: %s, engine %d \"%s\": %s: %s\n", r->fault.where, r->fault.engine + 1,
               r->names[r->fault.engine], r->fault.kind, r->fault.detail);
        if (match_plan.stop_on_fault) stop_running_games();
    }
    if (match_plan.sprt && !stopping) {
        double llr = sprt_llr(c, match_plan.model, match_plan.elo0, match_plan.elo1);
        decision = sprt_decision(llr, sprt_lower_bound(match_plan.alpha, match_plan.beta),
                                 sprt_upper_bound(match_plan.alpha, match_plan.beta));
        if (decision != SPRT_CONTINUE) stop_running_games();
    }
    print_standing(false);
}

// Ends a slot whose child closed its pipe: the report counts when it is whole.
static void finish_slot(Slot *s) {
    close(s->from_child);
    int wait_status = 0;
    while (waitpid(s->pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    int g = s->game;
    s->pid = 0;
    if (stopping) {
        game_state[g] = GAME_DROPPED;
        return;
    }
    if (s->received != (int)sizeof s->report) {
        fprintf(stderr, "zornet-match: the referee of game %d ended without a report (%s %d)\n", g,
                WIFSIGNALED(wait_status) ? "signal" : "status",
                WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : WEXITSTATUS(wait_status));
        game_state[g] = GAME_DROPPED;
        setup_failed = true;
        stop_running_games();
        return;
    }
    count_game(g, &s->report);
}

// Reads what the running children wrote, waiting at most wait_ms.
static void collect(int wait_ms) {
    pollfd fds[MAX_CONCURRENCY];
    Slot *which[MAX_CONCURRENCY];
    int count = 0;
    for (Slot &s : slots) {
        if (s.pid == 0) continue;
        fds[count].fd = s.from_child;
        fds[count].events = POLLIN;
        fds[count].revents = 0;
        which[count++] = &s;
    }
    if (count == 0) return;
    if (poll(fds, count, wait_ms) <= 0) return;
    for (int i = 0; i < count; i++) {
        if (!fds[i].revents) continue;
        Slot *s = which[i];
        char *into = (char *)&s->report + s->received;
        int room = (int)sizeof s->report - s->received;
        ssize_t r = room > 0 ? read(s->from_child, into, room) : 0;
        if (r < 0 && errno == EINTR) continue;
        if (r > 0)
            s->received += (int)r;
        else
            finish_slot(s);
    }
}

// Waits for the stopped children, then kills those that linger.
static void wait_for_stopped() {
    int64_t deadline = now_ms() + STOP_WAIT_MS;
    for (;;) {
        bool running = false;
        for (const Slot &s : slots)
            running = running || s.pid > 0;
        if (!running) return;
        if (now_ms() > deadline)
            for (const Slot &s : slots)
                if (s.pid > 0) kill(s.pid, SIGKILL);
        collect(100);
    }
}

// ---- The match ------------------------------------------------------------------

// Stops the children when the match tool itself is stopped.
static void stop_on_signal(int sig) {
    for (const Slot &s : slots)
        if (s.pid > 0) kill(s.pid, SIGTERM);
    signal(sig, SIG_DFL);
    raise(sig);
}

// Makes the scratch folder of the PGN files; false when it cannot.
static bool make_scratch_dir() {
    const char *base = getenv("TMPDIR");
    snprintf(scratch_dir, sizeof scratch_dir, "%s/zornet-match-XXXXXX", base && *base ? base : "/tmp");
    if (mkdtemp(scratch_dir)) return true;
    fprintf(stderr, "zornet-match: cannot make a scratch folder %s: %s\n", scratch_dir, strerror(errno));
    return false;
}

// Checks the engines and every option the referee reads before any game starts; -1 or an exit status.
static int check_plan() {
    for (int n = 0; n < ENGINE_COUNT; n++) {
        EngineRecord *e = &engines[n];
        if (!split_command(e, match_plan.engine_command[n])) {
            fprintf(stderr, "zornet-match: engine %d: cannot read the command line \"%s\"\n", n + 1,
                    match_plan.engine_command[n]);
            return EXIT_USAGE;
        }
        if (!find_program(e)) {
            fprintf(stderr, "zornet-match: engine %d: no program \"%s\"\n", n + 1, e->argv[0]);
            return EXIT_USAGE;
        }
    }
    // The first game's referee command line, read as its referee will read it.
    const char *words[REFEREE_WORDS + 1];
    char number[NUMBER_TEXT_SIZE], log_dir[PATH_SIZE], pgn[PATH_SIZE];
    int count = referee_words(1, words, number, log_dir, pgn);
    if (read_options(count, const_cast<char **>(words)) >= 0) return EXIT_USAGE;
    return -1;
}

int run_games() {
    MatchPlan &p = match_plan;
    if (p.games == 0) p.games = p.sprt ? DEFAULT_SPRT_GAMES : 2 * opening_count;
    if (p.games > MAX_MATCH_GAMES) p.games = MAX_MATCH_GAMES;
    int status = check_plan();
    if (status >= 0) return status;
    if (p.log_dir && mkdir(p.log_dir, 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "zornet-match: cannot make the log folder %s: %s\n", p.log_dir, strerror(errno));
        return EXIT_USAGE;
    }
    if (p.pgn_file && !make_scratch_dir()) return EXIT_USAGE;
    signal(SIGPIPE, SIG_IGN);
    signal(SIGINT, stop_on_signal);
    signal(SIGTERM, stop_on_signal);
    printf("Match: engine 1 \"%s\" v engine 2 \"%s\", control %s, %d game%s at most, %d at a time, %d "
           "opening%s",
           p.engine_command[0], p.engine_command[1], p.control_given, p.games, p.games == 1 ? "" : "s",
           p.concurrency, opening_count, opening_count == 1 ? "" : "s");
    if (p.sprt) printf(", SPRT elo0 %g elo1 %g alpha %g beta %g", p.elo0, p.elo1, p.alpha, p.beta);
    printf(", %s\n", p.model == MODEL_PENTANOMIAL ? "pentanomial" : "trinomial");
    fflush(stdout);
    for (;;) {
        for (Slot &s : slots) {
            if (&s - slots >= p.concurrency) break;
            if (s.pid != 0 || stopping || next_game > p.games) continue;
            if (!start_game(&s, next_game)) {
                setup_failed = true;
                stop_running_games();
                break;
            }
            next_game++;
        }
        bool running = false;
        for (const Slot &s : slots)
            running = running || s.pid > 0;
        if (!running) break;
        if (stopping)
            wait_for_stopped();
        else
            collect(POLL_MS);
        write_pgn_in_order();
    }
    write_pgn_in_order();
    if (p.pgn_file) rmdir(scratch_dir);
    printf("Engines: engine 1 \"%s\", engine 2 \"%s\"\n", engine_names[0], engine_names[1]);
    print_standing(true);
    if (setup_failed) return EXIT_USAGE;
    return match_faults > 0 ? EXIT_FAULT : 0;
}
