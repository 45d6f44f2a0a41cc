// Console and log output.
#pragma once

#include <cstdio>

extern FILE *log_file;

// Formats the text, copies it to the log (when open) and writes it to standard output.
void console_print(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats one line and appends it to the log only (when open).
void log_print(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Reports a fatal error on standard error, closes the log and exits with status 1.
[[noreturn]] void fatal_error(const char *place, const char *message);
// Announces the engine's move in slot (console or protocol form).
void show_engine_move(int slot, int bell);
// Prints a thinking line (depth, place in the root list, score).
void show_thinking(int depth, int number, int score);
