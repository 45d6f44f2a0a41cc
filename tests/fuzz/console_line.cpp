// Fuzz target: one console line, any bytes, through parse_command on a fresh game.
#include <cstdio>
#include <cstring>

#include "common/codes.h"
#include "frontend/commands.h"
#include "frontend/posix.h"
#include "position/board.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_start();
    fuzz_new_game();
    char line[LINE_SIZE];
    fuzz_text(data, size, line, sizeof line);
    char word[LINE_SIZE] = "";
    if (sscanf(line, "%253s", word) == 1 && command_code(word) == CMD_HASH)
        return 0; // HT takes gigabytes when asked for them: no fault of the reader
    uint32_t key = hash_key;
    int squares[BOARD_SQUARES];
    memcpy(squares, board, sizeof board);
    int code = parse_command(line);
    fuzz_check("parse_command");
    // A refused set-up leaves the game as it was.
    if (code == 0 && command_code(word) == CMD_POSITION)
        fuzz_expect(key == hash_key && memcmp(squares, board, sizeof board) == 0,
                    "a refused PO changed the game");
    return 0;
}
