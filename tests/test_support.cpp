#include "tests/test_support.h"

#include "notation/forsyth.h"
#include "position/board.h"
#include "position/start_up.h"
#include "search/search_state.h"

void start_engine() {
    static bool started = false;
    if (started) return;
    started = true;
    start_position();
}

bool setup_position(const char *fen) {
    start_engine();
    search_flags = 0;
    set_up_game(fen);
    return true;
}
