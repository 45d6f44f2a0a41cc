// The operating system's side of the input: standard input through our own buffer, looked at
// rarely during a search and read blocking otherwise, and the SIGTERM that ends it.
#include "frontend/posix.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include "common/codes.h"

// Bytes read from standard input but not yet handed out as lines.
constexpr int READ_BUFFER = 4096;

unsigned long poll_counter = 0;
bool input_ended = false;

static char read_buffer[READ_BUFFER];
static int buffer_start = 0;
static int buffer_end = 0;
static char line[UCI_LINE_SIZE]; // the line handed out, at most its size argument
static volatile sig_atomic_t termination_requested = 0;

// Notes a SIGTERM: the lines already sent are still read, then the input counts as ended.
static void note_termination(int) { termination_requested = 1; }

void guard_termination() {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = note_termination; // no SA_RESTART: a blocked read returns at once
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
}

// Tells whether standard input can be read at once.
static bool readable_now() {
    struct pollfd p = {0, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// Tells whether a whole line (or the last bytes before the end) waits in the buffer.
static bool line_buffered() {
    if (memchr(read_buffer + buffer_start, '\n', (size_t)(buffer_end - buffer_start))) return true;
    return input_ended && buffer_end > buffer_start;
}

// Reads more bytes into the buffer, blocking; false at the end of input.
static bool fill_buffer() {
    if (input_ended) return false;
    if (buffer_start > 0) {
        memmove(read_buffer, read_buffer + buffer_start, (size_t)(buffer_end - buffer_start));
        buffer_end -= buffer_start;
        buffer_start = 0;
    }
    if (buffer_end == READ_BUFFER) return true; // a full buffer is handed out in pieces
    for (;;) {
        if (termination_requested && !readable_now()) {
            input_ended = true;
            return false;
        }
        ssize_t n = read(0, read_buffer + buffer_end, (size_t)(READ_BUFFER - buffer_end));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            input_ended = true;
            return false;
        }
        buffer_end += (int)n;
        return true;
    }
}

// Takes one byte from the input, blocking; -1 at the end.
static int next_byte() {
    if (buffer_start == buffer_end && !fill_buffer()) return -1;
    if (buffer_start == buffer_end) return -1;
    return (unsigned char)read_buffer[buffer_start++];
}

// Tells, without blocking, whether standard input holds something to read.
static bool input_waiting() {
    if (line_buffered()) return true;
    if (input_ended) return false;
    struct pollfd p = {0, POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r < 0) return errno != EINTR; // the test cannot tell: assume input
    return r > 0;
}

bool input_at_end() {
    if (buffer_start == buffer_end && !input_ended && readable_now())
        fill_buffer(); // this read does not block
    return input_drained();
}

size_t peek_first_line(const char **start) {
    while (!memchr(read_buffer + buffer_start, '\n', (size_t)(buffer_end - buffer_start)) && !input_ended &&
           buffer_end < READ_BUFFER)
        fill_buffer();
    *start = read_buffer + buffer_start;
    const char *end = (const char *)memchr(*start, '\n', (size_t)(buffer_end - buffer_start));
    return end ? (size_t)(end - *start) + 1 : (size_t)(buffer_end - buffer_start);
}

bool input_drained() { return input_ended && buffer_start == buffer_end; }

const char *read_input_line(int size) {
    // During a search only every LOOK_PERIOD-th call looks, and only for waiting input.
    // After a SIGTERM every call looks, and reads up to the end.
    if ((search_flags & SF_SEARCHING) && !termination_requested) {
        if (poll_counter++ % LOOK_PERIOD != 0) return nullptr;
        if (!input_waiting()) return nullptr;
    }
    // One line; what does not fit is dropped up to its line end.
    int n = 0, c, room = (size < UCI_LINE_SIZE ? size : UCI_LINE_SIZE) - 2;
    bool any = false;
    while ((c = next_byte()) >= 0) {
        any = true;
        if (n < room) line[n++] = (char)c;
        if (c == '\n') break;
    }
    if (!any) return nullptr;
    if (n == 0 || line[n - 1] != '\n') line[n++] = '\n';
    line[n] = 0;
    return line;
}
