// The log file, the console and log writers, and the program's end.
#include "common/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

FILE *log_file = nullptr;

// Writes all of the text to standard output; a failing write is not reported.
static void write_stdout(const char *text, size_t n) {
    while (n > 0) {
        ssize_t w = write(1, text, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        text += w;
        n -= (size_t)w;
    }
}

// Formats into the buffer; the length of the text kept (cut to the buffer), -1 on a format error.
static int format_text(char (&text)[PRINT_BUFFER], const char *format, va_list args) {
    int n = vsnprintf(text, sizeof text, format, args);
    if (n < 0) return -1;
    return n >= (int)sizeof text ? (int)sizeof text - 1 : n;
}

void console_print(const char *format, ...) {
    char text[PRINT_BUFFER];
    va_list args;
    va_start(args, format);
    int n = format_text(text, format, args);
    va_end(args);
    if (n < 0) return;
    console_write(text);
}

void console_write(const char *text) {
    size_t n = strlen(text);
    if (log_file) {
        fwrite(text, 1, n, log_file);
        fflush(log_file);
    }
    write_stdout(text, n);
}

void log_print(const char *format, ...) {
    if (!log_file) return;
    char text[PRINT_BUFFER];
    va_list args;
    va_start(args, format);
    int n = format_text(text, format, args);
    va_end(args);
    if (n < 0) return;
    fputs(text, log_file);
    fputc('\n', log_file);
    fflush(log_file);
}

void log_input(const char *line) {
    if (!log_file || !line) return;
    fputs(line, log_file);
    fflush(log_file);
}

// Flushes and closes the log, once.
static void close_log() {
    if (!log_file) return;
    fflush(log_file);
    fclose(log_file);
    log_file = nullptr;
}

void fatal_error(const char *place, const char *message) {
    if (message) {
        fputs("*** ERROR", stderr);
        if (place) fprintf(stderr, " in %s", place);
        fprintf(stderr, ": %s ***", message);
        fflush(stderr);
    }
    close_log();
    exit(1);
}

void end_program() {
    close_log();
    exit(0);
}
