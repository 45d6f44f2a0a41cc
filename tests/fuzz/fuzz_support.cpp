// Shared set-up of the fuzz targets.
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/codes.h"
#include "frontend/main_loop.h"
#include "frontend/output.h"
#include "position/invariants.h"

// Sets the engine up once per process, behind a static flag, and gives each input a new game; a
// failed check prints its reason and calls abort(), which libFuzzer reports as a crash.
void fuzz_start() {
    static bool started = false;
    if (started) return;
    started = true;
    // libFuzzer reports on standard error; the engine's console text would only drown it.
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, 1);
    int quiet[2];
    // The write end, quiet[1], stays open, so a read of standard input waits instead of meeting
    // end of file.
    if (pipe(quiet) == 0) dup2(quiet[0], 0);
    init_output();
    initialise("ZORNET");
}

void fuzz_new_game() {
    act_on(CMD_NEW_GAME);
    end_turn();
}

void fuzz_check(const char *step) {
    char why[200] = "";
    if (position_is_ok(why, sizeof why)) return;
    fprintf(stderr, "broken position after %s: %s\n", step, why);
    abort();
}

void fuzz_expect(bool condition, const char *message) {
    if (condition) return;
    fprintf(stderr, "%s\n", message);
    abort();
}

char *fuzz_text(const uint8_t *data, size_t n, char *buffer, size_t size) {
    // size must be at least 1, since size - 1 would wrap at 0; 20 bytes into a buffer of 8 keep 7.
    size_t len = n < size - 1 ? n : size - 1;
    memcpy(buffer, data, len);
    buffer[len] = 0;
    return buffer;
}

bool fuzz_next_line(const uint8_t *data, size_t size, size_t *at, char *buffer, size_t buffer_size) {
    // After a last line without '\n', *at is size + 1, hence >=; "a\n" gives one line, not a
    // second empty one.
    if (*at >= size) return false;
    size_t end = *at;
    while (end < size && data[end] != '\n')
        end++;
    fuzz_text(data + *at, end - *at, buffer, buffer_size);
    *at = end + 1;
    return true;
}
