// The report of a failed self-check.
#include "common/assert.h"

#include <cstdio>
#include <cstring>

#include "common/log.h"

// Returns the last two parts of a source path ("position/make_move.cpp"), as the tree names it.
static const char *tree_path(const char *file) {
    const char *last = strrchr(file, '/');
    if (!last) return file;
    const char *before = last;
    while (before > file && before[-1] != '/')
        before--;
    return before;
}

void check_failed(const char *file, int line, const char *condition) {
    char place[128];
    snprintf(place, sizeof place, "%s:%d", tree_path(file), line);
    fatal_error(place, condition);
}
