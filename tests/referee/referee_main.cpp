// zornet-referee: plays xboard-protocol engines against each other under a
// referee that checks every move with ZORNET's own move generator.
#include "tests/referee/referee_match.h"
#include "tests/referee/referee_options.h"

int main(int argc, char **argv) {
    int status = read_options(argc, argv);
    if (status >= 0) return status;
    return run_match();
}
