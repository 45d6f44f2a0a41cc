// The log file and the line writers every floor uses, and the program's end.
//
// Every text the program prints goes through console_print, which copies it to
// the log; log_print writes to the log alone.  These depend on nothing but the
// C library, so the lowest floors can report and fail through them.
#pragma once

#include <cstdio>

// ---- Constants ------------------------------------------------------------
constexpr int PRINT_BUFFER = 256; // one console_print or log_print call formats at most 255 characters

// ---- Globals --------------------------------------------------------------
extern FILE *log_file;

// ---- Operations -----------------------------------------------------------
// Formats the text, copies it to the log (when open) and writes it to standard output.
void console_print(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writes a text of any length, unformatted, as console_print writes its text.
void console_write(const char *text);
// Formats one line and appends it to the log only (when open).
void log_print(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Copies an input line, as read, to the log (when open).
void log_input(const char *line);
// Reports a fatal error on standard error, closes the log and exits with status 1.
[[noreturn]] void fatal_error(const char *place, const char *message);
// Ends the program normally: the log flushed and closed, exit status 0.
[[noreturn]] void end_program();
