// The two engine processes, their pipes, transcripts and shut-down.
#include "tests/referee/referee_engines.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs two child programs and exchanges text lines with them over pipes, keeping all state for
// each in this array. A command line is first split into words and resolved to a program file, and
// both results must be in the record before the program is spawned. Lines then go out with
// blocking writes, while incoming bytes gather in a buffer for each engine, from which next_line
// hands out one line at a time. Stopping an engine escalates from a polite request to killing its
// process group, after which the record can be used for a new spawn.
EngineRecord engines[ENGINE_COUNT];
// Zero point of the transcript times; run_match sets it before the first engine is started.
int64_t match_start_ms = 0;

// Where Debian puts game programs that are not always on PATH.
static constexpr const char *GAMES_DIRECTORY = "/usr/games";
// Time a killed engine gets before the harder signal.
static constexpr int TERMINATE_WAIT_MS = 500;
static constexpr int POLL_STEP_MS = 10;
// How often a quiet wait looks whether an engine has exited.
static constexpr int LIVENESS_STEP_MS = 250;

// The monotonic clock does not jump when the wall clock is set, so differences between two calls
// can be charged to a player. 12 s and 345678901 ns give 12345.
int64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Copies the unquoted words one after another into e->words and points argv at their starts: "my
// engine" -x, with its quotes, becomes two words, the first with its blank kept. The record owns
// the text, so argv stays valid after command is gone.
bool split_command(EngineRecord *e, const char *command) {
    snprintf(e->command, sizeof e->command, "%s", command);
    int words = 0, n = 0;
    const char *p = command;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p) break;
        // argv has one entry more than ENGINE_WORDS, which leaves room for the null pointer that
        // execv needs after the last word.
        if (words == ENGINE_WORDS) return false;
        e->argv[words++] = e->words + n;
        char quote = 0;
        while (*p && (quote || (*p != ' ' && *p != '\t'))) {
            // A closing quote does not end the word, only a blank outside quotes does; a'b c'd is
            // the single word ab cd.
            if (quote && *p == quote) {
                quote = 0;
                p++;
                continue;
            }
            if (!quote && (*p == '\'' || *p == '"')) {
                quote = *p++;
                continue;
            }
            // Within single quotes a backslash is an ordinary character, and so is one at the very
            // end of the command. Elsewhere it is dropped and the next character is taken
            // literally, be it a blank or a quote.
            if (*p == '\\' && quote != '\'' && p[1]) p++;
            if (n >= COMMAND_SIZE - 2) return false;
            e->words[n++] = *p++;
        }
        if (quote) return false;
        e->words[n++] = 0;
    }
    e->argv[words] = nullptr;
    return words > 0;
}

// Tells whether path names an executable regular file.
static bool executable(const char *path) {
    struct stat st;
    // The regular-file test matters because directories usually pass the X_OK check too.
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

// Tries dir/name as the program; true when it is one.
static bool try_directory(EngineRecord *e, const char *dir, size_t length) {
    char path[COMMAND_SIZE];
    int n = snprintf(path, sizeof path, "%.*s/%s", (int)length, dir, e->argv[0]);
    // A path that did not fit was cut by snprintf and could name a different file, so it counts as
    // not found.
    if (n <= 0 || n >= (int)sizeof path || !executable(path)) return false;
    snprintf(e->program, sizeof e->program, "%s", path);
    return true;
}

// A name with a slash is used as given, without a search. Otherwise the PATH directories are tried
// in order and the first hit wins; empty PATH entries are skipped, so they do not stand for the
// current directory.
bool find_program(EngineRecord *e) {
    const char *name = e->argv[0];
    if (strchr(name, '/')) {
        snprintf(e->program, sizeof e->program, "%s", name);
        return executable(name);
    }
    const char *path = getenv("PATH");
    if (!path) path = "/usr/bin:/bin";
    while (*path) {
        const char *end = strchr(path, ':');
        size_t length = end ? (size_t)(end - path) : strlen(path);
        if (length > 0 && try_directory(e, path, length)) return true;
        path += length;
        if (*path == ':') path++;
    }
    return try_directory(e, GAMES_DIRECTORY, strlen(GAMES_DIRECTORY));
}

// Sets a descriptor non-blocking.
static void set_non_blocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Forks the child and then waits on a third pipe to learn whether execv worked, so a missing or
// unusable program is reported here and not later as a crash. The reason returned lives in a
// static buffer that the next failure overwrites.
const char *spawn_engine(int n, const char *log_dir) {
    EngineRecord *e = &engines[n];
    static char reason[256];
    int in_pipe[2], out_pipe[2], status_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return "no pipe";
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(status_pipe, O_CLOEXEC) != 0) return "no pipe";
    int error_fd = -1;
    if (log_dir && *log_dir) {
        char path[COMMAND_SIZE];
        snprintf(path, sizeof path, "%s/engine%d.err", log_dir, n + 1);
        error_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    if (error_fd < 0) error_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        // The child: its own process group, the pipes as its standard streams, signals as usual.
        setpgid(0, 0);
        // run_match ignores SIGPIPE, and an ignored signal stays ignored across exec, so the
        // default has to be restored for the engine.
        signal(SIGPIPE, SIG_DFL);
        // The pipe ends were opened close-on-exec, but the copies dup2 makes are not, so the
        // engine keeps just its standard streams.
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        if (error_fd >= 0) dup2(error_fd, 2);
        execv(e->program, e->argv);
        int err = errno;
        ssize_t ignored = write(status_pipe[1], &err, sizeof err);
        (void)ignored;
        _exit(127);
    }
    // Parent and child both set the group, so it exists whichever of them runs first, and a later
    // kill of the group finds it.
    setpgid(pid, pid);
    close(in_pipe[0]);
    close(out_pipe[1]);
    // Without this close the parent would itself hold a write end, and the read below would never
    // see the end of the pipe after a successful exec.
    close(status_pipe[1]);
    if (error_fd >= 0) close(error_fd);
    // The status pipe closes on a successful exec and carries errno on a failed one.
    int err = 0;
    ssize_t got;
    do
        got = read(status_pipe[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    close(status_pipe[0]);
    e->pid = pid;
    e->to_engine = in_pipe[1];
    e->from_engine = out_pipe[0];
    e->input_length = 0;
    e->dropping = e->at_end = e->reaped = false;
    e->wait_status = 0;
    // read_engine reads until nothing is left, which would block on an ordinary descriptor.
    set_non_blocking(e->from_engine);
    if (got == (ssize_t)sizeof err) {
        // The child exits right after reporting errno, so this wait normally collects it. The
        // record is then put back to its not-running state, which next_line and stop_engine skip.
        reap_engine(n, 1000);
        close(e->to_engine);
        close(e->from_engine);
        e->to_engine = e->from_engine = -1;
        e->pid = 0;
        snprintf(reason, sizeof reason, "cannot run %.160s: %.80s", e->program, strerror(err));
        return reason;
    }
    // stop_engine leaves the transcript open, so an engine restarted between games goes on writing
    // to the same file.
    if (log_dir && *log_dir && !e->transcript) {
        char path[COMMAND_SIZE];
        snprintf(path, sizeof path, "%s/engine%d.log", log_dir, n + 1);
        e->transcript = fopen(path, "ae");
    }
    note_transcript(n, "started %s (process %d)", e->command, (int)pid);
    return nullptr;
}

// Writes a transcript line: seconds since the match began, a direction mark, the text.
static void transcript_line(int n, char mark, const char *text) {
    FILE *f = engines[n].transcript;
    if (!f) return;
    int64_t t = now_ms() - match_start_ms;
    fprintf(f, "%6lld.%03lld %c %s\n", (long long)(t / 1000), (long long)(t % 1000), mark, text);
    // Flushed line by line, so the transcript is up to date even when a signal ends the referee.
    fflush(f);
}

void note_transcript(int n, const char *format, ...) {
    if (!engines[n].transcript) return;
    char text[ENGINE_LINE_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    transcript_line(n, '#', text);
}

bool send_line(int n, const char *format, ...) {
    EngineRecord *e = &engines[n];
    char text[ENGINE_LINE_SIZE];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof text - 1, format, args);
    va_end(args);
    if (length < 0) return false;
    // Leaves room for the line end: at most 4094 characters of text plus one for it.
    if (length > (int)sizeof text - 2) length = (int)sizeof text - 2;
    transcript_line(n, '>', text);
    // This overwrites the terminating zero, so the transcript line has to be written first.
    text[length++] = '\n';
    if (e->to_engine < 0) return false;
    for (int done = 0; done < length;) {
        ssize_t w = write(e->to_engine, text + done, length - done);
        if (w < 0 && errno == EINTR) continue;
        // With SIGPIPE ignored, writing to an engine that has gone returns an error here.
        if (w <= 0) return false;
        done += (int)w;
    }
    // await_move starts the mover's clock from this time.
    e->last_write_ms = now_ms();
    return true;
}

// Takes one complete line out of engine n's buffer; true when there was one.
static bool take_line(int n, char *line, int size) {
    EngineRecord *e = &engines[n];
    for (;;) {
        char *end = (char *)memchr(e->input, '\n', e->input_length);
        if (!end) {
            // A line longer than the buffer: keep its start, drop the rest up to its end.
            if (e->input_length == ENGINE_BUFFER_SIZE) {
                if (!e->dropping) {
                    int keep = size - 1 < ENGINE_BUFFER_SIZE ? size - 1 : ENGINE_BUFFER_SIZE;
                    memcpy(line, e->input, keep);
                    line[keep] = 0;
                    e->dropping = true;
                    e->input_length = 0;
                    return true;
                }
                e->input_length = 0;
            }
            // At the end of output a last line without a line end still counts.
            if (e->at_end && e->input_length > 0 && !e->dropping) {
                int keep = e->input_length < size - 1 ? e->input_length : size - 1;
                memcpy(line, e->input, keep);
                line[keep] = 0;
                e->input_length = 0;
                return true;
            }
            return false;
        }
        int length = (int)(end - e->input);
        bool was_dropping = e->dropping;
        // The line end just found closes the over-long line whose start was already returned, so
        // its tail is discarded and the loop looks for the next line.
        e->dropping = false;
        if (!was_dropping) {
            int keep = length < size - 1 ? length : size - 1;
            memcpy(line, e->input, keep);
            line[keep] = 0;
            if (keep > 0 && line[keep - 1] == '\r') line[keep - 1] = 0;
        }
        // The extra byte is the line end: with "ab", a line end and "cd" buffered, 5 bytes become
        // 2 and "cd" moves to the front.
        e->input_length -= length + 1;
        memmove(e->input, end + 1, e->input_length);
        if (!was_dropping) return true;
    }
}

// Reads what engine n has written; false when its output has ended.
static bool read_engine(int n) {
    EngineRecord *e = &engines[n];
    // A full buffer must stop the loop, since a read of zero bytes returns 0 and would look like
    // the end of output.
    while (e->input_length < ENGINE_BUFFER_SIZE) {
        ssize_t r = read(e->from_engine, e->input + e->input_length, ENGINE_BUFFER_SIZE - e->input_length);
        if (r > 0) {
            e->input_length += (int)r;
            e->last_read_ms = now_ms();
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        e->at_end = true;
        return false;
    }
    return true;
}

// Buffered lines are handed out before the deadline is checked, so a call can return a line even
// when its time is up; pump compares the arrival time for that reason.
int next_line(int64_t deadline, int *engine, char *line, int size, int64_t *arrival) {
    static int turn = 0; // whose buffer is looked at first, so neither engine starves
    for (;;) {
        for (int k = 0; k < ENGINE_COUNT; k++) {
            int n = (turn + k) % ENGINE_COUNT;
            EngineRecord *e = &engines[n];
            if (e->pid == 0 && e->from_engine < 0) continue;
            if (take_line(n, line, size)) {
                turn = (n + 1) % ENGINE_COUNT;
                *engine = n;
                *arrival = e->last_read_ms;
                transcript_line(n, '<', line);
                return LINE_READ;
            }
            // Reached only once take_line has nothing more to give, so an engine's last lines come
            // before its LINE_END. Closing the descriptor makes the end reported just once.
            if (e->at_end && e->from_engine >= 0) {
                close(e->from_engine);
                e->from_engine = -1;
                *engine = n;
                *arrival = now_ms();
                note_transcript(n, "end of output");
                return LINE_END;
            }
        }
        pollfd fds[ENGINE_COUNT];
        int which[ENGINE_COUNT], count = 0;
        for (int n = 0; n < ENGINE_COUNT; n++) {
            if (engines[n].from_engine < 0) continue;
            fds[count].fd = engines[n].from_engine;
            fds[count].events = POLLIN;
            fds[count].revents = 0;
            which[count++] = n;
        }
        int64_t left = deadline - now_ms();
        if (left <= 0) return LINE_TIMEOUT;
        if (count == 0) {
            usleep((useconds_t)(left > 50 ? 50000 : left * 1000));
            continue;
        }
        int r = poll(fds, count, left > LIVENESS_STEP_MS ? LIVENESS_STEP_MS : (int)left);
        if (r < 0 && errno != EINTR) return LINE_TIMEOUT;
        for (int i = 0; i < count && r > 0; i++)
            if (fds[i].revents) read_engine(which[i]);
        // An engine that exited while something else holds its pipe open ends here as well.
        for (int i = 0; i < count && r == 0; i++) {
            EngineRecord *e = &engines[which[i]];
            reap_engine(which[i], 0);
            // One more read picks up what was written between the quiet poll and the exit.
            if (e->reaped && !e->at_end && read_engine(which[i])) e->at_end = true;
        }
    }
}

// Polls in steps of POLL_STEP_MS: 0 checks once without sleeping, 500 sleeps at most 50 times.
// Once reaped, the process is not waited for again.
void reap_engine(int n, int wait_ms) {
    EngineRecord *e = &engines[n];
    if (e->pid == 0 || e->reaped) return;
    for (int waited = 0;; waited += POLL_STEP_MS) {
        pid_t r = waitpid(e->pid, &e->wait_status, WNOHANG);
        if (r == e->pid || (r < 0 && errno == ECHILD)) {
            e->reaped = true;
            return;
        }
        if (waited >= wait_ms) return;
        usleep(POLL_STEP_MS * 1000);
    }
}

void stop_engine(int n, int wait_ms) {
    EngineRecord *e = &engines[n];
    // Besides skipping an idle record, this keeps kill from being called with 0, which would
    // signal the referee's own group.
    if (e->pid == 0) return;
    if (e->to_engine >= 0) {
        send_line(n, "quit");
        // The closed pipe gives an engine that ignores "quit" an end of input as a second hint.
        close(e->to_engine);
        e->to_engine = -1;
    }
    reap_engine(n, wait_ms);
    if (!e->reaped) {
        note_transcript(n, "did not quit within %d ms: terminated", wait_ms);
        kill(-e->pid, SIGTERM);
        reap_engine(n, TERMINATE_WAIT_MS);
    }
    if (!e->reaped) {
        kill(-e->pid, SIGKILL);
        reap_engine(n, TERMINATE_WAIT_MS * 4);
    }
    // Programs the engine started and left behind (an adapter's engine) share its group, which outlives
    // its leader only while they run, so the id still names nothing but them.
    kill(-e->pid, SIGKILL);
    if (e->from_engine >= 0) close(e->from_engine);
    e->from_engine = -1;
    note_transcript(n, "%s", exit_text(n));
    // Cleared last, since the kills and reap_engine above need the id.
    e->pid = 0;
}

// The text is in a static buffer, so it must be used before the next call. It reads as the end of
// a sentence beginning with "it".
const char *exit_text(int n) {
    static char text[80];
    const EngineRecord *e = &engines[n];
    if (!e->reaped)
        snprintf(text, sizeof text, "closed its output and is still running");
    else if (WIFEXITED(e->wait_status))
        snprintf(text, sizeof text, "exited with status %d", WEXITSTATUS(e->wait_status));
    else if (WIFSIGNALED(e->wait_status))
        snprintf(text, sizeof text, "was killed by signal %d (%s)", WTERMSIG(e->wait_status),
                 strsignal(WTERMSIG(e->wait_status)));
    else
        snprintf(text, sizeof text, "ended");
    return text;
}
