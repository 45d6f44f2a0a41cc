// Captures what the program writes to standard output (file descriptor 1).
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

struct OutputCapture {
    int saved = -1;
    FILE *file = nullptr;
};

// Sends standard output to a temporary file until end_capture.
inline void begin_capture(OutputCapture &c) {
    fflush(stdout);
    c.file = tmpfile();
    c.saved = dup(1);
    dup2(fileno(c.file), 1);
}

// Restores standard output and returns what was written meanwhile.
inline std::string end_capture(OutputCapture &c) {
    fflush(stdout);
    dup2(c.saved, 1);
    close(c.saved);
    std::string text;
    rewind(c.file);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, c.file)) > 0)
        text.append(buffer, n);
    fclose(c.file);
    return text;
}
