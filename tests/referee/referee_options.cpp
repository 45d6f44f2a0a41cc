// The referee's command line.
#include "tests/referee/referee_options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns the argument vector into the one global record declared here. read_options lays down
// defaults, walks the arguments once and hands most values to small readers that return false on
// bad text, then checks what depends on the whole line: the engine count, the start positions and
// the number of games. Several helpers write straight into the global, so after an error status it
// may be partly filled. Engine commands, the event text and the PGN and log paths are kept as
// pointers into argv, which must therefore outlive their use.
MatchOptions match_options;

// Longest line read from a positions file.
constexpr int FEN_LINE_SIZE = 512;
constexpr int MAX_PLIES_LIMIT = REFEREE_MAX_PLIES;
// One day, applied by read_seconds to the base time and the increment alike; in milliseconds that
// is at most 86,400,000.
constexpr double MAX_CONTROL_SECONDS = 86400.0;

// The text is one printf format built from adjacent literals, so a percent sign added to it must
// be doubled. Defaults such as 300, 2000, 5000 and 10 are typed out here and have to be changed
// together with the DEFAULT_ constants.
void print_help() {
    printf("usage: zornet-referee [options] ENGINE1 ENGINE2\n"
           "\n"
           "Plays games between two xboard-protocol (version 2) engines, checks every move\n"
           "with ZORNET's move generator, keeps both clocks and judges the end of each game.\n"
           "An ENGINE is one argument holding a command line, such as \"/usr/games/fairymax\"\n"
           "or \"polyglot -noini -ec /usr/games/stockfish\"; it is split at blanks (quotes and\n"
           "backslashes protect) and run without a shell. A program not on PATH is looked for\n"
           "in /usr/games.\n"
           "\n"
           "options:\n"
           "  --games N        games to play (default: 2 per start position); colours\n"
           "                   alternate, engine 1 has white in odd-numbered games\n"
           "  --tc \"M T I\"     M moves in T seconds plus I seconds per move (fractions\n"
           "                   allowed); M = 0 is sudden death, otherwise T is added again\n"
           "                   after every M moves (default \"40 10 0\")\n"
           "  --hard WHICH     pondering on for engine 1, 2 or both (\"hard\"; else \"easy\")\n"
           "  --fen FEN        a start position (repeatable); each is played with both colours\n"
           "  --fens FILE      start positions, one FEN per line (blank and # lines skipped)\n"
           "  --max-plies N    a game this long is adjudicated a draw (default 300, at most 1000)\n"
           "  --grace MS       how far a clock may fall below zero before it is a time\n"
           "                   forfeit (default 0)\n"
           "  --hang-margin MS how long past its clock and grace an engine may stay silent\n"
           "                   before it counts as hung (default 2000)\n"
           "  --timeout MS     bound on start-up, each ping and quitting (default 5000)\n"
           "  --ping-every N   ping both engines every N plies (default 10; 0: only before\n"
           "                   and after each game)\n"
           "  --first-game N   number the games from N (default 1); colours and start\n"
           "                   positions follow the number, as if games 1 to N-1 came first\n"
           "  --pgn FILE       append the games to FILE as PGN\n"
           "  --event TEXT     the PGN Event tag (default \"ZORNET referee match\")\n"
           "  --log DIR        transcripts DIR/engine1.log, DIR/engine2.log (time-stamped\n"
           "                   lines both ways) and each engine's stderr in DIR/engineN.err\n"
           "  --random         send \"random\" at the start of each game\n"
           "  --seed N         play the start positions in an order shuffled by N\n"
           "  --error-fault WHICH  an \"Error\" line from engine 1, 2 or both is a fault\n"
           "                   (otherwise it is counted as a warning)\n"
           "  --skip-missing   when an engine program is not installed, print SKIPPED and\n"
           "                   exit with status 77\n"
           "  --help           this text\n"
           "\n"
           "A fault (illegal move, false claim, time forfeit, hang, crash, rejected legal\n"
           "move) ends the match with a FAULT line. Exit status: 0 when every game ended\n"
           "without a fault, 1 after a fault, 2 when the match could not be set up.\n");
}

// Reads a whole decimal integer in low..high; false for anything else.
static bool read_int(const char *text, long low, long high, long *value) {
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look bad.
    errno = 0;
    long v = strtol(text, &end, 10);
    // An end equal to the start means no digits, as with an empty argument; a leftover character
    // rejects "12x" and also "12 ". The target keeps its old value on failure.
    if (end == text || *end || errno == ERANGE || v < low || v > high) return false;
    *value = v;
    return true;
}

// Reads a non-negative decimal fraction; false for anything else.
static bool read_seconds(const char *text, double *value) {
    char *end = nullptr;
    double v = strtod(text, &end);
    // strtod accepts "inf" and "nan", and NaN would pass both range comparisons because each is
    // false for it, hence the separate finiteness test.
    if (end == text || !std::isfinite(v) || v < 0 || v > MAX_CONTROL_SECONDS) return false;
    while (*end && isspace((unsigned char)*end))
        end++;
    if (*end) return false;
    *value = v;
    return true;
}

// Reads "M T I" into the control; false when it is malformed.
static bool read_control(const char *text) {
    char moves[32], base[32], increment[32], extra[2];
    // The fourth conversion exists only to detect surplus text: "40 10 0" yields 3, "40 10" yields
    // 2 and "40 10 0 5" yields 4. Each width is one less than its buffer, leaving room for the
    // terminator.
    if (sscanf(text, "%31s %31s %31s %1s", moves, base, increment, extra) != 3) return false;
    long m;
    double t, inc;
    if (!read_int(moves, 0, 1000, &m) || !read_seconds(base, &t) || !read_seconds(increment, &inc))
        return false;
    // One of the two may be zero, so "0 0 1" is a valid control living on its increment, but with
    // both zero a side would have no time at all.
    if (t <= 0 && inc <= 0) return false;
    // Stored only after every check has passed, so a malformed control leaves the earlier one
    // whole.
    match_options.tc_moves = (int)m;
    match_options.tc_seconds = t;
    match_options.tc_increment = inc;
    // Rounds to the nearest millisecond instead of cutting off, since decimal fractions are rarely
    // exact in binary: "0 4 0.1" gives a base of 4000 and an increment of 100.
    match_options.tc_base_ms = (int64_t)llround(t * 1000);
    match_options.tc_increment_ms = (int64_t)llround(inc * 1000);
    return true;
}

// Reads an engine choice: "1", "2" or "both".
static bool read_which(const char *text, bool *flags) {
    // Flags are only ever set here, so repeated options add up: "1" followed by "2" has the same
    // effect as "both".
    if (strcmp(text, "1") == 0)
        flags[0] = true;
    else if (strcmp(text, "2") == 0)
        flags[1] = true;
    else if (strcmp(text, "both") == 0)
        flags[0] = flags[1] = true;
    else
        return false;
    return true;
}

// Adds a start position; false when the list is full.
static bool add_position(const char *fen) {
    if (match_options.position_count == MAX_START_POSITIONS) return false;
    // snprintf would silently cut an overlong text, so callers passing user input check the length
    // against FEN_TEXT_SIZE first.
    snprintf(match_options.positions[match_options.position_count++], FEN_TEXT_SIZE, "%s", fen);
    return true;
}

// Reads a positions file; false when it cannot be read or holds too many.
static bool read_positions(const char *path) {
    FILE *f = fopen(path, "re");
    if (!f) return false;
    char line[FEN_LINE_SIZE];
    bool ok = true;
    while (ok && fgets(line, sizeof line, f)) {
        char *p = line;
        while (isspace((unsigned char)*p))
            p++;
        // Trimming from the end also removes the newline that fgets keeps, and a carriage return
        // before it.
        size_t n = strlen(p);
        while (n > 0 && isspace((unsigned char)p[n - 1]))
            p[--n] = 0;
        if (n == 0 || *p == '#') continue;
        // A length equal to FEN_TEXT_SIZE is already too long, because the terminator needs a
        // byte. Only the length is checked here, not whether the text is a legal position.
        if (n >= (size_t)FEN_TEXT_SIZE) {
            fprintf(stderr, "zornet-referee: a line of %s is too long for a FEN\n", path);
            ok = false;
        } else if (!add_position(p)) {
            fprintf(stderr, "zornet-referee: %s holds more than %d positions\n", path, MAX_START_POSITIONS);
            ok = false;
        }
    }
    fclose(f);
    return ok;
}

// Sets the defaults.
static void default_options() {
    // Zero is itself the default for the rest: no grace, flags off, no files, an empty position
    // list, and a game count of 0 that read_options later replaces.
    memset(&match_options, 0, sizeof match_options);
    // Going through the parser keeps the seconds and millisecond fields in step: 40 moves, 10
    // seconds and 10000 ms.
    read_control("40 10 0");
    match_options.max_plies = DEFAULT_MAX_PLIES;
    match_options.hang_margin_ms = DEFAULT_HANG_MARGIN_MS;
    match_options.timeout_ms = DEFAULT_TIMEOUT_MS;
    match_options.ping_every = DEFAULT_PING_EVERY;
    match_options.first_game = 1;
    match_options.event = DEFAULT_EVENT;
}

// Reports a bad option and returns the usage status.
static int bad_option(const char *option, const char *value) {
    fprintf(stderr, "zornet-referee: bad value for %s: \"%s\" (see --help)\n", option, value ? value : "");
    return EXIT_USAGE;
}

int read_options(int argc, char **argv) {
    default_options();
    int engines_given = 0;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
            print_help();
            return 0;
        }
        // Options without a value must be handled before the common step below that consumes the
        // next argument.
        if (strcmp(a, "--random") == 0) {
            match_options.send_random = true;
            continue;
        }
        if (strcmp(a, "--skip-missing") == 0) {
            match_options.skip_missing = true;
            continue;
        }
        // Only a double dash marks an option, so a word with a single dash other than -h counts as
        // an engine command.
        if (strncmp(a, "--", 2) != 0) {
            if (engines_given == 2) {
                fprintf(stderr, "zornet-referee: more than two engines given\n");
                return EXIT_USAGE;
            }
            match_options.engine_command[engines_given++] = a;
            continue;
        }
        if (i + 1 >= argc) return bad_option(a, nullptr);
        // The next argument is taken as the value whatever it looks like, even when it starts with
        // two dashes.
        const char *v = argv[++i];
        long n;
        if (strcmp(a, "--games") == 0) {
            // The minimum of 1 keeps 0 free to mean that no count was given.
            if (!read_int(v, 1, MAX_GAMES, &n)) return bad_option(a, v);
            match_options.games = (int)n;
        } else if (strcmp(a, "--tc") == 0) {
            if (!read_control(v)) return bad_option(a, v);
        } else if (strcmp(a, "--hard") == 0) {
            if (!read_which(v, match_options.hard)) return bad_option(a, v);
        } else if (strcmp(a, "--error-fault") == 0) {
            if (!read_which(v, match_options.error_fault)) return bad_option(a, v);
        } else if (strcmp(a, "--fen") == 0) {
            // Positions from this option and from files go into one list, in command-line order,
            // and share its limit.
            if (strlen(v) >= (size_t)FEN_TEXT_SIZE || !add_position(v)) return bad_option(a, v);
        } else if (strcmp(a, "--fens") == 0) {
            if (!read_positions(v)) return bad_option(a, v);
        } else if (strcmp(a, "--max-plies") == 0) {
            if (!read_int(v, 1, MAX_PLIES_LIMIT, &n)) return bad_option(a, v);
            match_options.max_plies = (int)n;
        } else if (strcmp(a, "--grace") == 0) {
            if (!read_int(v, 0, 600000, &n)) return bad_option(a, v);
            match_options.grace_ms = (int)n;
        } else if (strcmp(a, "--hang-margin") == 0) {
            if (!read_int(v, 0, 600000, &n)) return bad_option(a, v);
            match_options.hang_margin_ms = (int)n;
        } else if (strcmp(a, "--timeout") == 0) {
            if (!read_int(v, 1, 600000, &n)) return bad_option(a, v);
            match_options.timeout_ms = (int)n;
        } else if (strcmp(a, "--ping-every") == 0) {
            if (!read_int(v, 0, 100000, &n)) return bad_option(a, v);
            match_options.ping_every = (int)n;
        } else if (strcmp(a, "--first-game") == 0) {
            if (!read_int(v, 1, 0x7FFFFFFE, &n)) return bad_option(a, v);
            match_options.first_game = (int)n;
        } else if (strcmp(a, "--event") == 0) {
            // A quote or a backslash would end the tag early.
            if (!*v || strpbrk(v, "\"\\\n")) return bad_option(a, v);
            match_options.event = v;
        } else if (strcmp(a, "--pgn") == 0) {
            match_options.pgn_file = v;
        } else if (strcmp(a, "--log") == 0) {
            match_options.log_dir = v;
        } else if (strcmp(a, "--seed") == 0) {
            if (!read_int(v, 0, 0x7FFFFFFF, &n)) return bad_option(a, v);
            match_options.seed = (uint32_t)n;
            // A separate flag is needed because 0 is a valid seed.
            match_options.shuffle = true;
        } else {
            fprintf(stderr, "zornet-referee: unknown option %s (see --help)\n", a);
            return EXIT_USAGE;
        }
    }
    if (engines_given != 2) {
        fprintf(stderr, "zornet-referee: two engine command lines are needed (see --help)\n");
        return EXIT_USAGE;
    }
    // Must precede the game count below, which would otherwise come out as 0. The result can be
    // ignored since the list is empty.
    if (match_options.position_count == 0) add_position("startpos");
    // Two positions give 4 games, and the lone default position gives 2.
    if (match_options.games == 0) match_options.games = 2 * match_options.position_count;
    // The derived count has not passed through read_int's range check. With 256 positions it is
    // 512, below the limit of 1000; a position limit above 500 could exceed it.
    if (match_options.games > MAX_GAMES) {
        fprintf(stderr, "zornet-referee: at most %d games\n", MAX_GAMES);
        return EXIT_USAGE;
    }
    // Zero is already taken as the exit status after the help text, so going on needs a value that
    // is no exit status.
    return -1;
}
