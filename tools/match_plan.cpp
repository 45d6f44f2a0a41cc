// The match tool's command line.
#include "tools/match_plan.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/referee/referee_options.h"
#include "tools/match_stats.h"

// Turns the command line into match_plan in one pass over the words. read_match_plan first resets
// the defaults, then sorts each word: an engine command, a referee option passed on unread, or an
// option of its own, whose value a small reader checks for form and range. Text fields keep
// pointers into argv; only the time control is rewritten, into the plan's own buffer. The first
// bad word ends the reading with a usage status and leaves the plan partly filled, so it is usable
// only after a return of -1.
MatchPlan match_plan;

// Bounds a plain time and the increment; read_time divides it by 60, which lets minutes run up to
// 1440.
constexpr double MAX_SECONDS = 86400.0;
constexpr int MAX_CONTROL_MOVES = 1000;
constexpr int MAX_ELO = 2000;

// The referee's options that each game gets as they are: name, and whether a value follows.
static const struct {
    const char *name;
    // Decides whether the next word is taken along with the option. With a wrong flag, the value
    // would be read as an engine command, or the following word would be swallowed.
    bool valued;
} REFEREE_OPTIONS[] = {{"--hard", true},        {"--max-plies", true}, {"--grace", true},
                       {"--hang-margin", true}, {"--timeout", true},   {"--ping-every", true},
                       {"--error-fault", true}, {"--event", true},     {"--random", false}};

// The text is a printf format: its two %d take the SPRT game limit and the concurrency limit in
// that order, and a literal percent sign must be doubled.
void print_match_help() {
    printf("usage: zornet-match [options] ENGINE1 ENGINE2\n"
           "\n"
           "Plays a match between two xboard-protocol engines, several games at a time, each\n"
           "game under its own protocol referee (zornet-referee's rules and faults) with its\n"
           "own engine processes, and reports the score, the Elo difference and, with --sprt,\n"
           "a sequential probability ratio test that stops the match at a decision.  An\n"
           "ENGINE is one argument holding a command line (\"build/release/zornet xboard\",\n"
           "\"fairymax\"), split at blanks (quotes and backslashes protect) and run without a\n"
           "shell; a program not on PATH is looked for in /usr/games.  Results count from\n"
           "engine 1's side.\n"
           "\n"
           "options:\n"
           "  --openings FILE  start positions, one a line: a FEN, \"startpos\", or a move\n"
           "                   list from the start (SAN or coordinates, move numbers allowed);\n"
           "                   \"#\" starts a comment line, \";\" a comment after a position.\n"
           "                   Each opening is played twice in a row, engine 1 white first;\n"
           "                   the file starts again when the games outnumber its openings\n"
           "                   (default: the start position)\n"
           "  --tc CONTROL     \"M T I\" as the referee has it, or M/T (M moves in T seconds),\n"
           "                   T+I (T seconds plus I a move), M/T+I, T; T may be minutes:seconds\n"
           "                   (default 40/10)\n"
           "  --games N        the game limit (default: two per opening; with --sprt %d)\n"
           "  --concurrency N  games at a time (default 1, at most %d)\n"
           "  --sprt ELO0 ELO1 ALPHA BETA\n"
           "                   stop when H0 (Elo <= ELO0) or H1 (Elo >= ELO1) is accepted, with\n"
           "                   the error rates ALPHA and BETA, e.g. --sprt 0 10 0.05 0.05\n"
           "  --model MODEL    pentanomial (pairs of games, default) or trinomial (games): the\n"
           "                   variance behind the LLR and the Elo error\n"
           "  --stop-on-fault  stop the match at an engine's fault (the default); the game\n"
           "                   is lost by the engine at fault, the games still running are\n"
           "                   stopped and not counted\n"
           "  --no-stop-on-fault  go on after a fault (each faulty game lost by its engine)\n"
           "  --pgn FILE       append the games to FILE as PGN, in game order\n"
           "  --log DIR        DIR/game-N/: each game's transcripts engine1.log, engine2.log,\n"
           "                   the engines' stderr engineN.err, and the referee's report\n"
           "  --hard WHICH, --max-plies N, --grace MS, --hang-margin MS, --timeout MS,\n"
           "  --ping-every N, --error-fault WHICH, --event TEXT, --random\n"
           "                   the referee's options for every game (zornet-referee --help)\n"
           "  --help           this text\n"
           "\n"
           "A line per game, a progress line after it, and at the end:\n"
           "  Result: W-D-L w-d-l of n games, score s %%, Elo e +/- x, pairs ..., LLR l (a, b),\n"
           "  f faults: decision\n"
           "Exit status: 0 when the match ran without a fault, 1 after an engine's fault,\n"
           "2 when the match could not be set up or a game could not be played.\n",
           DEFAULT_SPRT_GAMES, MAX_CONCURRENCY);
}

// Reads a whole decimal number in low..high; false for anything else.
static bool read_whole(const char *text, long low, long high, long *value) {
    char *end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    long v = strtol(text, &end, 10);
    // end == text catches text without a number, and *end catches a tail as in "12x". The caller's
    // value is written only on success.
    if (end == text || *end || errno == ERANGE || v < low || v > high) return false;
    *value = v;
    return true;
}

// Reads a finite decimal fraction in low..high; false for anything else.
static bool read_decimal(const char *text, double low, double high, double *value) {
    char *end = nullptr;
    double v = strtod(text, &end);
    // strtod also accepts "nan" and "inf". A NaN would slip through both range tests, since every
    // comparison with it is false, so isfinite is needed.
    if (end == text || *end || !std::isfinite(v) || v < low || v > high) return false;
    *value = v;
    return true;
}

// Reads seconds, or minutes:seconds; false for anything else.
static bool read_time(const char *text, double *seconds) {
    char minutes[32];
    const char *colon = strchr(text, ':');
    if (!colon) return read_decimal(text, 0, MAX_SECONDS, seconds);
    // Refuses a minutes part that would not fit, since a cut copy could pass as a different
    // number.
    if (colon - text >= (long)sizeof minutes) return false;
    snprintf(minutes, sizeof minutes, "%.*s", (int)(colon - text), text);
    long m;
    double s;
    // Seconds after a colon must stay below 60: "1:30" gives 1 * 60 + 30 = 90, while "1:75" is
    // refused.
    if (!read_whole(minutes, 0, (long)(MAX_SECONDS / 60), &m) || !read_decimal(colon + 1, 0, 59.999, &s))
        return false;
    *seconds = m * 60.0 + s;
    return true;
}

bool read_control_text(const char *text, char *control, int size) {
    // A blank anywhere marks this form, so it is copied as it stands. snprintf returns the length
    // it needed, so the comparison is false when the text was cut.
    if (strchr(text, ' ')) {
        // The referee's own form, checked by the referee.
        return snprintf(control, size, "%s", text) < size;
    }
    char part[CONTROL_TEXT_SIZE];
    if (strlen(text) >= sizeof part) return false;
    // A copy is split, because the separators are overwritten with terminators and the argument
    // itself must stay whole for control_given and the messages.
    snprintf(part, sizeof part, "%s", text);
    long moves = 0;
    char *base = part;
    // The slash is cut off first and the plus second, leaving the bare time in base. "40/1:30+2"
    // splits into 40 moves, time "1:30" and increment 2, and is written as "40 90 2".
    if (char *slash = strchr(part, '/')) {
        *slash = 0;
        if (!read_whole(part, 1, MAX_CONTROL_MOVES, &moves)) return false;
        base = slash + 1;
    }
    double seconds, increment = 0;
    if (char *plus = strchr(base, '+')) {
        *plus = 0;
        if (!read_decimal(plus + 1, 0, MAX_SECONDS, &increment)) return false;
    }
    // One of the two must be above zero: "0+1" is accepted, "0" is not.
    if (!read_time(base, &seconds) || (seconds <= 0 && increment <= 0)) return false;
    // Without a slash moves stays 0 and without a plus the increment does, so "5:00+3" becomes "0
    // 300 3" and "40/10" becomes "40 10 0".
    return snprintf(control, size, "%ld %.10g %.10g", moves, seconds, increment) < size;
}

// Reports a bad option and returns the usage status.
static int bad_option(const char *option, const char *value) {
    // value is null when the option came without enough words after it; an empty string is printed
    // then.
    fprintf(stderr, "zornet-match: bad value for %s: \"%s\" (see --help)\n", option, value ? value : "");
    return EXIT_USAGE;
}

// Returns the referee option of that name, or -1.
static int referee_option(const char *name) {
    for (int i = 0; i < (int)(sizeof REFEREE_OPTIONS / sizeof REFEREE_OPTIONS[0]); i++)
        if (strcmp(REFEREE_OPTIONS[i].name, name) == 0) return i;
    return -1;
}

// Sets the defaults.
static void default_plan() {
    // Must come before any option is read, since it wipes the whole plan. Zero means "not given"
    // for the file pointers and for games, as --games accepts nothing below 1.
    memset(&match_plan, 0, sizeof match_plan);
    match_plan.control_given = "40/10";
    // The default goes through the same conversion as --tc, so control and control_given agree
    // from the start.
    read_control_text(match_plan.control_given, match_plan.control, CONTROL_TEXT_SIZE);
    match_plan.concurrency = 1;
    match_plan.model = MODEL_PENTANOMIAL;
    match_plan.stop_on_fault = true;
}

// Reads the four numbers of --sprt from argv[i..i+3]; false when they are no test.
static bool read_sprt(char **argv) {
    MatchPlan &p = match_plan;
    if (!read_decimal(argv[0], -MAX_ELO, MAX_ELO, &p.elo0) ||
        !read_decimal(argv[1], -MAX_ELO, MAX_ELO, &p.elo1) || !read_decimal(argv[2], 0, 1, &p.alpha) ||
        !read_decimal(argv[3], 0, 1, &p.beta))
        return false;
    p.sprt = true;
    // The values are already in the plan when this is tested, so a false return must end the run,
    // as the caller does. "0 10 0.05 0.05" passes; equal Elo bounds fail, and so do error rates of
    // 0.5 and 0.5, whose sum is not below 1.
    return p.elo0 < p.elo1 && p.alpha > 0 && p.beta > 0 && p.alpha + p.beta < 1;
}

// When an option is repeated the last one wins, because each simply overwrites its field; referee
// options instead pile up in the order given.
int read_match_plan(int argc, char **argv) {
    default_plan();
    MatchPlan &p = match_plan;
    int engines_given = 0;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
            print_match_help();
            return 0;
        }
        // Only a double dash marks an option, so a word with a single dash, other than "-h" above,
        // counts as an engine command.
        if (strncmp(a, "--", 2) != 0) {
            if (engines_given == 2) {
                fprintf(stderr, "zornet-match: more than two engines given\n");
                return EXIT_USAGE;
            }
            p.engine_command[engines_given++] = a;
            continue;
        }
        if (strcmp(a, "--stop-on-fault") == 0 || strcmp(a, "--no-stop-on-fault") == 0) {
            // The first letter after the dashes tells the two apart: "s" for --stop-on-fault, "n"
            // for --no-stop-on-fault.
            p.stop_on_fault = a[2] == 's';
            continue;
        }
        int r = referee_option(a);
        if (r >= 0) {
            int words = REFEREE_OPTIONS[r].valued ? 2 : 1;
            // For a valued option in last place i is argc - 1, so i + 2 exceeds argc and it is
            // refused; a flag alone still fits.
            if (i + words > argc) return bad_option(a, nullptr);
            // Checked for the option and its value together, so an option is never stored without
            // its value.
            if (p.referee_option_count + words > MAX_REFEREE_OPTIONS) {
                fprintf(stderr, "zornet-match: too many referee options\n");
                return EXIT_USAGE;
            }
            for (int k = 0; k < words; k++)
                p.referee_options[p.referee_option_count++] = argv[i + k];
            // The loop's own i++ moves past the last word, so only the extra ones are skipped
            // here.
            i += words - 1;
            continue;
        }
        if (strcmp(a, "--sprt") == 0) {
            if (i + 4 >= argc) return bad_option(a, nullptr);
            if (!read_sprt(argv + i + 1)) {
                fprintf(stderr,
                        "zornet-match: bad --sprt %s %s %s %s: ELO0 < ELO1, ALPHA and BETA above 0 and "
                        "together below 1 (see --help)\n",
                        argv[i + 1], argv[i + 2], argv[i + 3], argv[i + 4]);
                return EXIT_USAGE;
            }
            i += 4;
            continue;
        }
        // The options handled below all take one value, so it is fetched once here and i is left
        // on it.
        if (i + 1 >= argc) return bad_option(a, nullptr);
        const char *v = argv[++i];
        long n;
        if (strcmp(a, "--openings") == 0) {
            p.openings_file = v;
        } else if (strcmp(a, "--tc") == 0) {
            // control_given changes only after the conversion succeeds, which keeps the two fields
            // describing the same control.
            if (!read_control_text(v, p.control, CONTROL_TEXT_SIZE)) return bad_option(a, v);
            p.control_given = v;
        } else if (strcmp(a, "--games") == 0) {
            if (!read_whole(v, 1, MAX_MATCH_GAMES, &n)) return bad_option(a, v);
            p.games = (int)n;
        } else if (strcmp(a, "--concurrency") == 0) {
            if (!read_whole(v, 1, MAX_CONCURRENCY, &n)) return bad_option(a, v);
            p.concurrency = (int)n;
        } else if (strcmp(a, "--model") == 0) {
            if (strcmp(v, "pentanomial") == 0)
                p.model = MODEL_PENTANOMIAL;
            else if (strcmp(v, "trinomial") == 0)
                p.model = MODEL_TRINOMIAL;
            else
                return bad_option(a, v);
        } else if (strcmp(a, "--pgn") == 0) {
            p.pgn_file = v;
        } else if (strcmp(a, "--log") == 0) {
            p.log_dir = v;
        } else {
            fprintf(stderr, "zornet-match: unknown option %s (see --help)\n", a);
            return EXIT_USAGE;
        }
    }
    // A third engine was refused inside the loop, so this catches none or one.
    if (engines_given != 2) {
        fprintf(stderr, "zornet-match: two engine command lines are needed (see --help)\n");
        return EXIT_USAGE;
    }
    // Negative, so that it cannot be mistaken for an exit status: main ends on anything from 0 up,
    // including the 0 after --help.
    return -1;
}
