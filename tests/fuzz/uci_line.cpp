// Fuzz target: a UCI session.  The input is a run of lines, each handled by uci_command in
// UCI mode and its code played as the main loop plays it, with the invariant check after
// every line.  A "go" does not search here: the engine answers it as it answers a search
// that found nothing (its first legal move, the reply it expects checked for legality).
// Lines that end the program ("quit") or size the table ("Hash") are skipped.
#include <cstring>
#include <strings.h>

#include "common/codes.h"
#include "frontend/main_loop.h"
#include "frontend/posix.h"
#include "frontend/uci.h"
#include "position/board.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int MAX_LINES = 64;

// Tells whether a line must be left out here: the end of the program, or a table of up to a gigabyte.
bool skipped_line(const char *line) { return strcasestr(line, "quit") || strcasestr(line, "hash"); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_start();
    fuzz_new_game();
    uci_mode = protocol_mode = true;
    engine_side = 0;
    size_t at = 0;
    static char line[UCI_LINE_SIZE];
    for (int lines = 0; lines < MAX_LINES && fuzz_next_line(data, size, &at, line, sizeof line - 1);
         lines++) {
        strcat(line, "\n");
        if (skipped_line(line)) continue;
        int code = uci_command(line);
        if (code == CMD_YOUR_MOVE) {
            act_on(code);
            end_turn();
            code = uci_search_done(0);
        }
        // The code, then the moves of a "position" one by one, as the main loop plays them.
        for (; code; code = uci_next_move()) {
            act_on(code);
            end_turn();
        }
        fuzz_check(line);
    }
    uci_command("stop\n"); // a held bestmove is written, and the next input starts afresh
    engine_side = 0;
    uci_mode = protocol_mode = false;
    return 0;
}
