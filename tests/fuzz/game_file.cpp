// Fuzz target: the game-file readers on any file.  The first byte chooses the reader (PGN
// with a game number, or the .POS script); the rest is the file.  Whatever it holds, the
// position it leaves is consistent, writing its listing leaves the game as it was, and the
// game saved and read back again ends on the same board and, where the board can be played,
// the same side to move and castling rights.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "common/codes.h"
#include "frontend/commands.h"
#include "frontend/posix.h"
#include "notation/game_files.h"
#include "position/board.h"
#include "position/game.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Writes the bytes to a file of this process; the readers take a named file.
std::string write_input(const uint8_t *data, size_t size, const char *what) {
    std::string name = "/tmp/zornet_fuzz_" + std::to_string(getpid()) + what;
    FILE *f = fopen(name.c_str(), "wb");
    if (!f) return "";
    fwrite(data, 1, size, f);
    fclose(f);
    return name;
}

// Tells whether a script holds a line whose first word is HT: a table size read from a
// script is carried out, and gigabytes are no fault of the reader.
bool asks_for_table(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        char line[LINE_SIZE] = "", word[LINE_SIZE] = "";
        snprintf(line, sizeof line, "%s", text.substr(start, end - start).c_str());
        if (sscanf(line, "%253s", word) == 1 && command_code(word) == CMD_HASH) return true;
        start = end + 1;
    }
    return false;
}

// What the game in hand must keep through a listing, and through a save and a load.
struct GameState {
    int squares[BOARD_SQUARES];
    int game_ply, redo_limit, colour, rights, playable;
    uint32_t key;
};

GameState game_state_now() {
    set_sides(); // as the turn's end does: a loader may leave the pointers of its last set-up behind
    GameState g;
    memcpy(g.squares, board, sizeof board);
    g.game_ply = game_ply;
    g.redo_limit = redo_limit;
    g.colour = side_to_move->colour;
    g.rights = unmoved_castling_rights();
    g.key = hash_key;
    g.playable = kings_are_legal(g.colour);
    return g;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    fuzz_start();
    fuzz_new_game();
    bool pgn = (data[0] & 1) == 0;
    int game = (data[0] >> 1) % 4 + 1;
    data++, size--;
    if (!pgn && asks_for_table(data, size)) return 0;
    std::string name = write_input(data, size, pgn ? ".pgn" : ".pos");
    std::string again = "/tmp/zornet_fuzz_" + std::to_string(getpid()) + (pgn ? "_again.pgn" : "_again.pos");
    if (name.empty()) return 0;
    if (pgn)
        load_pgn(name.c_str(), game);
    else
        load_pos(name.c_str());
    fuzz_check(pgn ? "load_pgn" : "load_pos");
    GameState loaded = game_state_now();
    // The listing steps through the game and puts it back.
    std::string listing = "/tmp/zornet_fuzz_" + std::to_string(getpid()) + ".LST";
    write_listing(listing.c_str());
    remove(listing.c_str());
    fuzz_check("write_listing");
    GameState listed = game_state_now();
    fuzz_expect(memcmp(&listed, &loaded, sizeof listed) == 0, "writing the listing changed the game");
    // The game as saved reads back to the same board.
    remove(again.c_str());
    if (pgn) {
        save_pgn(again.c_str());
        load_pgn(again.c_str(), 1);
    } else {
        save_pos(again.c_str());
        load_pos(again.c_str());
    }
    fuzz_check(pgn ? "load_pgn of a saved record" : "load_pos of a saved script");
    GameState again_loaded = game_state_now();
    fuzz_expect(memcmp(loaded.squares, board, sizeof board) == 0, "a saved game read back to another board");
    // A board still being built square by square has no side to move that could play, nor rights to keep.
    if (loaded.playable) {
        fuzz_expect(again_loaded.colour == loaded.colour,
                    "a saved game read back with the other side to move");
        fuzz_expect(again_loaded.rights == loaded.rights,
                    "a saved game read back with other castling rights");
    }
    remove(name.c_str());
    remove(again.c_str());
    return 0;
}
