// zornet-bench [-d depth] [-p profile]: the engine's bench (zornet bench [depth] [profile])
// under its older name, for scripts that compare builds with older commits.
#include <cstdio>
#include <cstring>

#include "common/words.h"
#include "frontend/tester_commands.h"
#include "search/profile.h"
#include "search/search_state.h"

int main(int argc, char **argv) {
    long depth = BENCH_DEFAULT_DEPTH;
    bool usable = argc % 2 == 1;
    for (int i = 1; usable && i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "-d") == 0)
            usable = parse_number(argv[i + 1], 1, DEEPEST_ITERATION, NUMBER_WHOLE, &depth) == NUMBER_OK;
        else if (strcmp(argv[i], "-p") == 0)
            usable = set_search_profile(argv[i + 1]);
        else
            usable = false;
    }
    if (!usable) {
        fprintf(stderr,
                "usage: zornet-bench [-d depth] [-p profile]   (depth 1..%d, default %d; profile classic or "
                "strong)\n",
                DEEPEST_ITERATION, BENCH_DEFAULT_DEPTH);
        return USAGE_STATUS;
    }
    return run_bench((int)depth);
}
