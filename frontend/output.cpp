// Placeholder output layer; the console issue replaces it.
#include "frontend/output.h"

#include <cstdarg>
#include <cstdlib>
#include <unistd.h>

FILE *log_file = nullptr;

void console_print(const char *format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    if (n >= (int)sizeof text) n = sizeof text - 1;
    if (log_file) { fputs(text, log_file); fflush(log_file); }
    ssize_t w = write(1, text, n);
    (void)w;
}

void log_print(const char *format, ...) {
    if (!log_file) return;
    va_list args;
    va_start(args, format);
    vfprintf(log_file, format, args);
    va_end(args);
    fputc('\n', log_file);
    fflush(log_file);
}

void fatal_error(const char *place, const char *message) {
    fputs("*** ERROR", stderr);
    if (place) fprintf(stderr, " in %s", place);
    if (message) fprintf(stderr, ": %s ***", message);
    fputc('\n', stderr);
    if (log_file) { fclose(log_file); log_file = nullptr; }
    exit(1);
}

void show_engine_move(int, int) {}
void show_thinking(int, int, int) {}
