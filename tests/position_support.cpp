/*
 * Lets tests name moves and positions as text while the engine works on its global move list.
 * play_line finds each text among the ply-0 moves, plays that slot and generates a new list, so
 * the next text is looked up in the position just reached. read_perft_suite stands apart and only
 * parses the perft data file.
 */
#include "tests/position_support.h"

#include <fstream>
#include <sstream>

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
    // Ply-0 moves start at slot 1, which leaves 0 free to mean "not listed".
    for (int slot = 1; slot <= ply_count[0]; slot++)
        if (coordinate_text(slot) == text) return slot;
    return 0;
}

bool play_line(const std::vector<std::string> &moves) {
    for (const std::string &m : moves) {
        int slot = find_listed(m);
        // Stops at the first unlisted move; the moves before it stay played.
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

std::vector<PerftCase> read_perft_suite(size_t wanted) {
    std::vector<PerftCase> out;
    std::ifstream in(std::string(ZORNET_TESTDATA) + "/perft.epd");
    std::string line;
    while (out.size() < wanted && std::getline(in, line)) {
        size_t semi = line.find(';');
        // Lines without a semicolon are passed over and do not count towards wanted.
        if (semi == std::string::npos) continue;
        PerftCase c{line.substr(0, semi), {}};
        std::istringstream fields(line.substr(semi));
        std::string tag;
        long long n;
        // Reads pairs of a tag and a number: ";D1 20 ;D2 400" gives {20, 400}. The semicolon must
        // touch its tag, or the number fails to parse and the loop ends.
        while (fields >> tag >> n)
            c.counts.push_back(n);
        out.push_back(c);
    }
    return out;
}
