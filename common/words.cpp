// Words and numbers of the input lines.
#include "common/words.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Tells whether a character is white space (blank, tab, line end and the like).
static bool is_blank(char c) { return isspace((unsigned char)c) != 0; }

char *cut_word(char **p) {
    char *s = *p;
    while (is_blank(*s))
        s++;
    if (!*s) {
        *p = s;
        return nullptr;
    }
    char *word = s;
    while (*s && !is_blank(*s))
        s++;
    if (*s) *s++ = 0;
    *p = s;
    return word;
}

char *rest_of_line(char *p) {
    while (is_blank(*p))
        p++;
    if (!*p) return nullptr;
    p[strcspn(p, "\r\n")] = 0;
    size_t n = strlen(p);
    while (n > 0 && is_blank(p[n - 1]))
        p[--n] = 0;
    return p;
}

// Reads the number at text as a long (or thousandths, rounded); false when none is there.  A
// fraction's range is judged on its exact value: 0.0004 s is below a millisecond.
static bool read_value(const char *text, unsigned policy, long *value, const char **end, bool *overflow,
                       bool *below) {
    char *stop = nullptr;
    errno = 0;
    *overflow = *below = false;
    if (policy & NUMBER_THOUSANDTHS) {
        double v = strtod(text, &stop);
        if (stop == text || std::isnan(v)) return false;
        double scaled = v * 1000.0;
        *overflow = errno == ERANGE || scaled >= (double)LONG_MAX || scaled <= (double)LONG_MIN;
        *value = *overflow ? (scaled < 0 ? LONG_MIN : LONG_MAX) : (long)std::floor(scaled + 0.5);
        *below = !*overflow && scaled < (double)*value; // rounded up: the exact value lies below it
    } else {
        long v = strtol(text, &stop, 10);
        if (stop == text) return false;
        *overflow = errno == ERANGE;
        *value = v;
    }
    *end = stop;
    return true;
}

int parse_number(const char *text, long low, long high, unsigned policy, long *value) {
    if (!text || !*text) return NUMBER_MISSING;
    long v;
    const char *end;
    bool overflow, below;
    if (!read_value(text, policy, &v, &end, &overflow, &below)) return NUMBER_BAD;
    if (!(policy & NUMBER_PREFIX) && *end) return NUMBER_BAD;
    if (overflow || v < low || v > high || (below && v == low)) {
        if (policy & NUMBER_CLAMP) *value = v < low ? low : high;
        return overflow ? NUMBER_OVERFLOW : NUMBER_RANGE;
    }
    *value = v;
    return NUMBER_OK;
}

void copy_text(char *buffer, size_t size, const char *text) {
    size_t n = strlen(text);
    if (n >= size) n = size - 1;
    memcpy(buffer, text, n);
    buffer[n] = 0;
}
