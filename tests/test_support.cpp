#include "tests/test_support.h"

#include <cstring>

#include "frontend/commands.h"
#include "notation/forsyth.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "search/search_state.h"

void start_engine() {
    static bool started = false;
    if (started) return;
    started = true;
    allocate_position();
    allocate_moves();
    init_ray_tables();
    init_tables();
    new_position(CMD_CLEAR);
    init_slot_values();
    set_sides();
}

bool setup_position(const char *fen) {
    start_engine();
    ply = root_ply = 0;
    list_base = 0;
    search_flags = 0;
    int colour = WHITE;
    if (strcmp(fen, "startpos") == 0) new_position(CMD_NEW_GAME);
    else colour = parse_forsyth(fen);
    set_sides();
    redo_limit = 0;
    generate_moves(SELECT_ALL, 1);
    if (colour == BLACK) {
        // White passes: a null move is played into the game.
        start_list();
        play_move(finish_list());
        set_sides();
        generate_moves(SELECT_ALL, 1);
    }
    return true;
}
