// The search profile's words: the bases, the step names and the name of a profile.
#include "search/profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "common/codes.h"

struct ProfileStep {
    const char *name;
    uint32_t bit;
};

// The steps by name, in bit order; a null name ends the list.
static const ProfileStep profile_steps[] = {
    {"check", SP_CHECK_EXTENSION},
    {"static", SP_STATIC_NULL},
    {"futility", SP_FUTILITY},
    {"lmp", SP_LMP},
    {"lmr", SP_LMR_TABLE},
    {"history", SP_HISTORY},
    {"see", SP_SEE_PRUNING},
    {"null", SP_NULL_DEPTH},
    {"weights", SP_EVAL_WEIGHTS},
    {"qchecks", SP_QUIET_CHECKS},
    {"delta", SP_DELTA},
    {"root", SP_EVERY_ROOT_MOVE},
    {nullptr, 0},
};

constexpr int PROFILE_NAME_SIZE = 12; // "0x" and eight digits

// Returns the set of every known step.
static uint32_t known_steps() {
    uint32_t all = 0;
    for (const ProfileStep *s = profile_steps; s->name; s++)
        all |= s->bit;
    return all;
}

// Returns the bit of a step named by the first n characters of a text, or 0.
static uint32_t step_bit(const char *text, size_t n) {
    for (const ProfileStep *s = profile_steps; s->name; s++)
        if (strlen(s->name) == n && strncasecmp(s->name, text, n) == 0) return s->bit;
    return 0;
}

// Reads the base of a profile word into bits; returns the text after it, or nullptr.
static const char *read_base(const char *word, uint32_t *bits) {
    size_t n = strcspn(word, "+-");
    if (n == 7 && strncasecmp(word, "classic", n) == 0) {
        *bits = 0;
    } else if (n == 6 && strncasecmp(word, "strong", n) == 0) {
        *bits = SP_STRONG;
    } else if (n > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        char *end = nullptr;
        unsigned long v = strtoul(word + 2, &end, 16);
        if (end != word + n || (v & ~(unsigned long)known_steps())) return nullptr;
        *bits = (uint32_t)v;
    } else {
        return nullptr;
    }
    return word + n;
}

bool set_search_profile(const char *word) {
    uint32_t bits = 0;
    const char *p = read_base(word, &bits);
    if (!p) return false;
    // The steps taken away or added, in the order written.
    while (*p) {
        char sign = *p++;
        size_t n = strcspn(p, "+-");
        uint32_t bit = step_bit(p, n);
        if (!bit) return false;
        bits = sign == '+' ? bits | bit : bits & ~bit;
        p += n;
    }
    search_profile = bits;
    return true;
}

void set_search_profile_bits(uint32_t bits) { search_profile = bits & known_steps(); }

const char *search_profile_name() {
    static char name[PROFILE_NAME_SIZE];
    if (search_profile == 0) return "classic";
    if (search_profile == SP_STRONG) return "strong";
    snprintf(name, sizeof name, "0x%04X", (unsigned)search_profile);
    return name;
}
