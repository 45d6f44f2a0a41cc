// Fuzz target: a protocol session.  The input is a run of lines, each handled by
// protocol_command in protocol mode and then by the main loop's action and end of turn,
// with the invariant check after every line.  Lines that end the program ("quit", EX) or
// reach outside the game (files) are skipped; nothing searches.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/codes.h"
#include "frontend/commands.h"
#include "frontend/main_loop.h"
#include "frontend/posix.h"
#include "frontend/protocol.h"
#include "position/board.h"
#include "position/game.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int MAX_LINES = 64;

// Tells whether the main loop may act on a code here: no exit, no files.
bool played_code(int code) {
    return code != CMD_EXIT && code != CMD_SAVE && code != CMD_LOAD && code != CMD_LIST;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_start();
    fuzz_new_game();
    protocol_mode = true;
    new_game_pending = 0;
    auto_reply = 1;
    engine_side = 0;
    size_t at = 0;
    char line[LINE_SIZE];
    for (int lines = 0; lines < MAX_LINES && fuzz_next_line(data, size, &at, line, sizeof line - 1);
         lines++) {
        strcat(line, "\n");
        char word[LINE_SIZE] = "";
        if (sscanf(line, "%253s", word) == 1 &&
            (strcasecmp(word, "quit") == 0 || strcasecmp(word, "ex") == 0))
            continue;
        int code = protocol_command(line);
        if (code && played_code(code)) {
            act_on(code);
            end_turn();
        }
        fuzz_check(line);
    }
    engine_side = 0;
    protocol_mode = false;
    return 0;
}
