#include "tests/position_support.h"

#include "position/board.h"
#include "position/game.h"
#include "position/movegen.h"
#include "search/search_state.h"

std::string coordinate_text(int slot) {
    const MoveRecord *m = move_stack[slot];
    return m->flags & MF_NONE ? "none" : record_text(*m);
}

std::vector<std::string> list_texts() {
    std::vector<std::string> out;
    for (int i = 0; i < ply_count[ply]; i++)
        out.push_back(coordinate_text(list_base + 1 + i));
    return out;
}

int find_listed(const std::string &text) {
    for (int slot = 1; slot <= ply_count[0]; slot++)
        if (coordinate_text(slot) == text) return slot;
    return 0;
}

bool play_line(const std::vector<std::string> &moves) {
    for (const std::string &m : moves) {
        int slot = find_listed(m);
        if (!slot) return false;
        redo_limit = game_ply;
        play_move(slot);
        set_sides();
        update_activity();
        generate_moves(SELECT_ALL, 1);
        game_state();
    }
    return true;
}
