// zornet-bench [-d depth]: the engine's bench (zornet bench [depth]) under its older name,
// for scripts that compare builds with older commits.
#include <cstdio>
#include <cstring>

#include "common/words.h"
#include "frontend/tester_commands.h"
#include "search/search_state.h"

int main(int argc, char **argv) {
    long depth = BENCH_DEFAULT_DEPTH;
    bool depth_given = argc == 3 && strcmp(argv[1], "-d") == 0;
    if ((argc != 1 && !depth_given) ||
        (depth_given && parse_number(argv[2], 1, DEEPEST_ITERATION, NUMBER_WHOLE, &depth) != NUMBER_OK)) {
        fprintf(stderr, "usage: zornet-bench [-d depth]   (depth 1..%d, default %d)\n", DEEPEST_ITERATION,
                BENCH_DEFAULT_DEPTH);
        return USAGE_STATUS;
    }
    return run_bench((int)depth);
}
