// Fuzz target: a console session.  The input is a run of lines (moves, SQ, PO, TB, UN,
// NG, CL, SK and the displays BD, SM, EV), each handled as the console and the main
// loop handle it, with the invariant check after every line.  A line of one byte 0x01
// and a second byte k plays the k-th legal move, so that games go deep quickly.
#include <cstring>

#include "common/codes.h"
#include "frontend/commands.h"
#include "frontend/main_loop.h"
#include "frontend/posix.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/movegen.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int MAX_LINES = 64;   // per input: long sessions come from many inputs
constexpr char PLAY_LISTED = 1; // first byte of a line that picks a legal move

// Tells whether a line's command is one the session plays: every other command reaches
// outside the game (EX, files, the table) or starts a search.
bool played_command(const char *line) {
    char word[LINE_SIZE] = "";
    if (sscanf(line, "%253s", word) != 1) return true;
    switch (command_code(word)) {
    case 0: // a move word
    case CMD_SQUARE:
    case CMD_POSITION:
    case CMD_TAKE_BACK:
    case CMD_UNDO:
    case CMD_NEW_GAME:
    case CMD_CLEAR:
    case CMD_SKIP:
    case CMD_BOARD:
    case CMD_SHOW_MOVES:
    case CMD_EVALUATE:
        return true;
    default:
        return false;
    }
}

// Handles one line as the input reader and the main loop do: the console's answer, then
// the loop's action and the end of the turn.
void play_line(char *line) {
    if (line[0] == PLAY_LISTED) {
        int count = ply_count[0];
        if (count < 1 || (move_stack[1]->flags & MF_NONE)) return;
        int slot = 1 + (unsigned char)line[1] % count;
        strcpy(line, move_text(move_stack[slot], line[1] & 1));
    }
    if (!played_command(line)) return;
    int code = console_line(line);
    act_on(code);
    int first = end_turn();
    // Nothing is listed in a position that cannot be played.
    if (!kings_are_legal(side_to_move->colour))
        fuzz_expect(first != 0 && (move_stack[first]->flags & MF_NONE), "an unplayable position lists moves");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_start();
    fuzz_new_game();
    size_t at = 0;
    char line[LINE_SIZE];
    for (int lines = 0; lines < MAX_LINES && fuzz_next_line(data, size, &at, line, sizeof line); lines++) {
        play_line(line);
        fuzz_check(line);
    }
    return 0;
}
