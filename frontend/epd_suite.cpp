// EPD test suites: positions with best moves (bm) or moves to avoid (am), each searched
// by the engine's own search at a fixed time a move, one after another in this process
// or several at once in child processes.  A line per position tells the id, the move
// found, the moves wanted and, when solved, the time of the thinking update after which
// the engine's choice stayed right to the end; "solved N/M" comes last.
#include "frontend/tester_commands.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "common/codes.h"
#include "common/words.h"
#include "frontend/commands.h"
#include "frontend/main_loop.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/budget.h"
#include "search/clock.h"
#include "search/hash_table.h"
#include "search/iterate.h"
#include "search/search_state.h"

// ---- Sizes and tunables ---------------------------------------------------
constexpr int EPD_LINE_SIZE = 1024;
constexpr int EPD_FIELD_SIZE = 256;                   // a FEN, an id, the text of one operation
constexpr int EPD_MOVES = 32;                         // the moves one bm or am names at most
constexpr int WANTED_SIZE = 2 * EPD_FIELD_SIZE + 16;  // "bm ...; am ..."
constexpr int SUITE_RESULT_SIZE = 4 * EPD_FIELD_SIZE; // one printed line: id, found, wanted, time
constexpr int PENDING_RESULTS = 4 * EPD_MOST_JOBS;    // positions started and not yet printed
constexpr long SUITE_TABLE_MEGABYTES = 32;            // each child process empties its own copy

// One position of a suite as the file gives it.
struct SuiteLine {
    char fen[EPD_FIELD_SIZE];   // placement, side, castling, en passant
    char id[EPD_FIELD_SIZE];    // the id operation, else "line N"
    char best[EPD_FIELD_SIZE];  // the bm moves as written ("" without bm)
    char avoid[EPD_FIELD_SIZE]; // the am moves as written ("" without am)
    char fault[EPD_FIELD_SIZE]; // why the line is no position to search ("" when it is)
};

// The result of one position.
struct SuiteResult {
    char text[SUITE_RESULT_SIZE];
    bool solved;
};

// A position searched in a child process, until its result is printed.
struct SuiteJob {
    bool used;
    int pid; // 0 once the child has ended
    int from_child;
    int number; // the position's place in the suite, from 0
    SuiteLine line;
    SuiteResult result;
};

// The moves of the running position, as root_choice_of gives them, and the watch of its search.
static uint32_t best_codes[EPD_MOVES], avoid_codes[EPD_MOVES];
static int best_count = 0, avoid_count = 0;
static bool suite_running = false;
static long right_since_ms = -1; // the thinking update from which the choice stayed right (-1: none)

static SuiteJob jobs_table[PENDING_RESULTS];

// Tells whether a code is among n codes.
static bool listed(uint32_t code, const uint32_t *codes, int n) {
    for (int i = 0; i < n; i++)
        if (codes[i] == code) return true;
    return false;
}

// Tells whether a root move meets the position's bm and am.
static bool choice_is_right(uint32_t code) {
    return (best_count == 0 || listed(code, best_codes, best_count)) &&
           !listed(code, avoid_codes, avoid_count);
}

void note_suite_choice(int number) {
    if (!suite_running || number == 0) return;
    const MoveRecord *choice = move_stack[ply_first[root_ply]];
    if (!choice_is_right(root_choice_of(choice)))
        right_since_ms = -1;
    else if (right_since_ms < 0)
        right_since_ms = clock_left_ms(0);
}

// ---- Reading the suite ----------------------------------------------------

// Copies n characters of a text into a field, cut to its size.
static void copy_field(char (&field)[EPD_FIELD_SIZE], const char *text, size_t n) {
    if (n >= sizeof field) n = sizeof field - 1;
    memcpy(field, text, n);
    field[n] = 0;
}

// Returns the text without its blanks at both ends, in place.
static char *trimmed(char *text) {
    while (*text && isspace((unsigned char)*text))
        text++;
    size_t n = strlen(text);
    while (n > 0 && isspace((unsigned char)text[n - 1]))
        text[--n] = 0;
    return text;
}

// Tells whether a word (up to a blank or the end) is a move counter.
static bool is_counter(const char *p) {
    if (!isdigit((unsigned char)*p)) return false;
    while (isdigit((unsigned char)*p))
        p++;
    return !*p || isspace((unsigned char)*p);
}

// Reads the operations after the FEN fields: "bm M1 M2; am M; id "name"; ..."; other
// operations are skipped, and a semicolon inside quotes belongs to the operand.
static void read_operations(const char *p, SuiteLine &line) {
    // Some suites keep the FEN's two move counters before the operations.
    for (int counter = 0; counter < 2; counter++) {
        while (isspace((unsigned char)*p))
            p++;
        if (!is_counter(p)) break;
        while (*p && !isspace((unsigned char)*p))
            p++;
    }
    while (*p) {
        char operation[EPD_FIELD_SIZE];
        size_t n = 0;
        bool quoted = false;
        for (; *p && (quoted || *p != ';'); p++) {
            if (*p == '"') quoted = !quoted;
            if (n < sizeof operation - 1) operation[n++] = *p;
        }
        operation[n] = 0;
        if (*p == ';') p++;
        char *op = trimmed(operation);
        size_t name_length = strcspn(op, " \t");
        char *operand = trimmed(op + name_length);
        if (name_length == 2 && strncmp(op, "bm", 2) == 0) {
            copy_field(line.best, operand, strlen(operand));
        } else if (name_length == 2 && strncmp(op, "am", 2) == 0) {
            copy_field(line.avoid, operand, strlen(operand));
        } else if (name_length == 2 && strncmp(op, "id", 2) == 0 && *operand) {
            size_t length = strlen(operand);
            if (operand[0] == '"' && length >= 2 && operand[length - 1] == '"')
                copy_field(line.id, operand + 1, length - 2);
            else
                copy_field(line.id, operand, length);
        }
    }
}

// Reads one line of a suite; false for a line that holds no position (blank, or a comment).
static bool read_suite_line(const char *text, int line_number, SuiteLine &line) {
    const char *p = text;
    while (isspace((unsigned char)*p))
        p++;
    if (!*p || *p == '#') return false;
    memset(&line, 0, sizeof line);
    snprintf(line.id, sizeof line.id, "line %d", line_number);
    int fields = 0;
    const char *end = read_fen_shape(p, &fields);
    if (!end || fields < 4) {
        // The id still names the line: the operations follow the fourth word.
        const char *rest = p;
        for (int word = 0; word < 4 && *rest; word++) {
            rest += strcspn(rest, " \t\r\n");
            rest += strspn(rest, " \t\r\n");
        }
        read_operations(rest, line);
        snprintf(line.fault, sizeof line.fault,
                 "not read: no EPD position (placement, side, castling, en passant)");
        return true;
    }
    copy_field(line.fen, p, (size_t)(end - p));
    read_operations(end, line);
    if (!line.best[0] && !line.avoid[0]) snprintf(line.fault, sizeof line.fault, "not read: no bm or am");
    return true;
}

// Reads the next position of the suite file; false at its end.
static bool next_suite_line(FILE *file, int &line_number, SuiteLine &line) {
    char text[EPD_LINE_SIZE];
    while (fgets(text, sizeof text, file)) {
        line_number++;
        // The rest of an over-long line is dropped, never read as a line of its own.
        if (!strchr(text, '\n')) {
            int c;
            while ((c = fgetc(file)) != EOF && c != '\n') {
            }
        }
        if (read_suite_line(text, line_number, line)) return true;
    }
    return false;
}

// ---- Searching a position -------------------------------------------------

// Reads the moves of a bm or am operand into codes; the first word that names no legal
// move, or nullptr when all read.
static const char *read_wanted(const char *operand, uint32_t *codes, int *count) {
    static char word[MOVE_WORD_SIZE];
    *count = 0;
    const char *p = operand;
    while (*p) {
        while (isspace((unsigned char)*p))
            p++;
        size_t n = strcspn(p, " \t");
        if (n == 0) break;
        copy_text(word, n + 1 < sizeof word ? n + 1 : sizeof word, p);
        p += n;
        // Check marks and glyphs are no part of the move.
        size_t length = strlen(word);
        while (length > 0 && strchr("+#!?", word[length - 1]))
            word[--length] = 0;
        int slot = parse_move(word);
        if (slot == 0) return word;
        if (*count < EPD_MOVES) codes[(*count)++] = root_choice_of(move_stack[slot]);
    }
    return nullptr;
}

// Writes the move in a ply-0 slot in short algebraic notation, without its end mark.
static void short_text(int slot, char *out, size_t size) {
    // The file and rank hints come with playing the move; the game goes back after it.
    play_move(slot);
    MoveRecord played = game_history[HISTORY_SIZE - 1].move;
    take_back();
    snprintf(out, size, "%s", move_text(&played, 0));
    size_t n = strlen(out);
    while (n > 0 && strchr(" +#=", out[n - 1]))
        out[--n] = 0;
}

// Writes what a position asks for: "bm Qg6", "am Qxb2", or both.
static void wanted_text(const SuiteLine &line, char *out, size_t size) {
    if (line.best[0] && line.avoid[0])
        snprintf(out, size, "bm %s; am %s", line.best, line.avoid);
    else if (line.best[0])
        snprintf(out, size, "bm %s", line.best);
    else
        snprintf(out, size, "am %s", line.avoid);
}

// Searches one position for the time and writes its result line.
static void search_suite_position(const SuiteLine &line, long move_ms, SuiteResult &result) {
    result.solved = false;
    if (line.fault[0]) {
        snprintf(result.text, sizeof result.text, "%s  %s", line.id, line.fault);
        return;
    }
    if (!set_up_tester_position(line.fen)) {
        snprintf(result.text, sizeof result.text, "%s  not read: not a playable position", line.id);
        return;
    }
    const char *unread = read_wanted(line.best, best_codes, &best_count);
    if (!unread) unread = read_wanted(line.avoid, avoid_codes, &avoid_count);
    if (unread) {
        snprintf(result.text, sizeof result.text, "%s  not read: %s names no legal move", line.id, unread);
        return;
    }
    if (ply_count[0] < 1 || (move_stack[ply_first[0]]->flags & MF_NONE)) {
        snprintf(result.text, sizeof result.text, "%s  not read: no legal move", line.id);
        return;
    }
    // The engine's own search at a fixed time a move, from an empty table, without the book.
    game_flags &= ~(GF_BOOK | GF_PONDER | GF_POST | GF_ANALYSIS);
    search_flags = 0;
    SearchLimits limits = game_clock_limits();
    limits.move_time_ms = move_ms;
    set_search_limits(limits);
    root_choice_count = 0;
    hash_mark_empty();
    clock_command(CLOCK_START, side_to_move->side_number);
    right_since_ms = -1;
    suite_running = true;
    ply_up();
    int r = run_search();
    MoveRecord best = *move_stack[r];
    ply_down();
    root_ply = ply;
    suite_running = false;
    long used_ms = clock_left_ms(0);
    clock_command(CLOCK_STOP, 0);
    int slot = find_game_move(best.from, best.to, best.flags);
    char found[MOVE_TEXT_SIZE] = "none";
    if (slot) short_text(slot, found, sizeof found);
    char wanted[WANTED_SIZE];
    wanted_text(line, wanted, sizeof wanted);
    result.solved = slot != 0 && choice_is_right(root_choice_of(&best));
    if (result.solved) {
        long ms = right_since_ms >= 0 ? right_since_ms : used_ms;
        snprintf(result.text, sizeof result.text, "%s  found %s  wanted %s  solved at %.2f s", line.id, found,
                 wanted, ms / 1000.0);
    } else {
        snprintf(result.text, sizeof result.text, "%s  found %s  wanted %s  not solved", line.id, found,
                 wanted);
    }
}

// ---- Running the suite ----------------------------------------------------

// Starts a child process that searches the position of a job and writes its result line to
// a pipe, its exit status telling whether it solved it; false when none could start.
static bool start_job(SuiteJob &job, long move_ms) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return false;
    fflush(stdout); // the child must not write what this process still holds
    int pid = fork();
    if (pid < 0) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        return false;
    }
    if (pid == 0) {
        close(pipe_ends[0]);
        SuiteResult result;
        search_suite_position(job.line, move_ms, result);
        size_t n = strlen(result.text);
        bool written = write(pipe_ends[1], result.text, n) == (ssize_t)n;
        _exit(written && result.solved ? 0 : 1);
    }
    close(pipe_ends[1]);
    job.pid = pid;
    job.from_child = pipe_ends[0];
    return true;
}

// Collects the result of a child that ended.
static void finish_job(SuiteJob &job, int wait_status) {
    ssize_t n = read(job.from_child, job.result.text, sizeof job.result.text - 1);
    close(job.from_child);
    job.pid = 0;
    job.result.text[n > 0 ? n : 0] = 0;
    job.result.solved = WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
    if (n <= 0 || !WIFEXITED(wait_status))
        snprintf(job.result.text, sizeof job.result.text, "%s  search failed", job.line.id);
}

// Prints one position's line and counts it.
static void report(const SuiteResult &result, int &solved) {
    printf("%s\n", result.text);
    fflush(stdout);
    if (result.solved) solved++;
}

// Runs the positions in child processes, jobs at once, printing their lines in file order.
static void run_in_children(FILE *file, long move_ms, int jobs, int &positions, int &solved) {
    int line_number = 0, started = 0, printed = 0, running = 0, pending = 0;
    bool more = true;
    for (;;) {
        // Start children while there is room: a slow position holds back the lines after it.
        while (more && running < jobs && pending < PENDING_RESULTS) {
            int free_slot = 0;
            while (jobs_table[free_slot].used)
                free_slot++;
            SuiteJob &job = jobs_table[free_slot];
            if (!next_suite_line(file, line_number, job.line)) {
                more = false;
                break;
            }
            job.used = true;
            job.number = started++;
            pending++;
            if (start_job(job, move_ms)) {
                running++;
            } else {
                search_suite_position(job.line, move_ms, job.result); // no child: search here
                job.pid = 0;
            }
        }
        // Print every result whose turn has come.
        for (bool found = true; found;) {
            found = false;
            for (SuiteJob &job : jobs_table)
                if (job.used && job.pid == 0 && job.number == printed) {
                    report(job.result, solved);
                    job.used = false;
                    pending--;
                    printed++;
                    found = true;
                }
        }
        if (running == 0) {
            if (!more && pending == 0) break;
            continue;
        }
        int wait_status = 0;
        int pid = waitpid(-1, &wait_status, 0);
        if (pid <= 0) break;
        for (SuiteJob &job : jobs_table)
            if (job.used && job.pid == pid) {
                finish_job(job, wait_status);
                running--;
            }
    }
    positions = started;
}

// Reads a time a position in seconds ("1", "0.5", ".25"); false for junk or out of range.
static bool read_seconds(const char *word, double *seconds) {
    size_t digits = strspn(word, "0123456789");
    const char *p = word + digits;
    if (*p == '.') {
        size_t fraction = strspn(p + 1, "0123456789");
        if (fraction == 0) return false;
        digits += fraction;
        p += 1 + fraction;
    }
    if (digits == 0 || *p) return false;
    long ms;
    if (parse_number(word, 1, (long)(EPD_LONGEST_SECONDS * 1000), NUMBER_WHOLE | NUMBER_THOUSANDTHS, &ms) !=
        NUMBER_OK)
        return false;
    *seconds = ms / 1000.0;
    return true;
}

int epd_command(int count, char **words, const char *program) {
    const char *name = nullptr;
    double seconds = EPD_DEFAULT_SECONDS;
    long jobs = 1;
    bool seconds_given = false, junk = false;
    for (int i = 0; i < count && !junk; i++) {
        if (strcmp(words[i], "--jobs") == 0)
            junk = i + 1 >= count ||
                   parse_number(words[++i], 1, EPD_MOST_JOBS, NUMBER_WHOLE, &jobs) != NUMBER_OK;
        else if (!name)
            name = words[i];
        else if (!seconds_given)
            junk = !(seconds_given = read_seconds(words[i], &seconds));
        else
            junk = true;
    }
    FILE *file = !junk && name ? fopen(name, "r") : nullptr;
    if (!junk && name && !file) fprintf(stderr, "%s: cannot open %s\n", program, name);
    if (!file) {
        fprintf(stderr, "usage: %s FILE [SECONDS] [--jobs N]   (seconds a position, default %g; N 1..%d)\n",
                program, EPD_DEFAULT_SECONDS, EPD_MOST_JOBS);
        return USAGE_STATUS;
    }
    quiet_input();
    initialise("ZORNET");
    hash_allocate(SUITE_TABLE_MEGABYTES);
    long move_ms = (long)(seconds * 1000 + 0.5);
    int positions = 0, solved = 0;
    if (jobs == 1) {
        int line_number = 0;
        SuiteLine line;
        SuiteResult result;
        while (next_suite_line(file, line_number, line)) {
            search_suite_position(line, move_ms, result);
            report(result, solved);
            positions++;
        }
    } else {
        run_in_children(file, move_ms, (int)jobs, positions, solved);
    }
    fclose(file);
    printf("solved %d/%d\n", solved, positions);
    return 0;
}
