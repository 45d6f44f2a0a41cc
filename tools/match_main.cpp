// zornet-match: a match between two xboard-protocol engines, several games at a time, each under
// the protocol referee, with the score, the Elo difference and a sequential probability ratio test.
#include "tests/referee/referee_rules.h"
#include "tools/match_games.h"
#include "tools/match_openings.h"
#include "tools/match_plan.h"

int main(int argc, char **argv) {
    int status = read_match_plan(argc, argv);
    if (status >= 0) return status;
    start_rules();
    if (match_plan.openings_file) {
        if (!read_openings(match_plan.openings_file)) return EXIT_USAGE;
    } else {
        read_opening("startpos", opening_fens[0], FEN_TEXT_SIZE);
        opening_count = 1;
    }
    return run_games();
}
