// Debian's pgn-extract as the independent reader of the PGN records ZORNET writes.
#include "tests/pgn_extract.h"

#include <sstream>

#include "common/codes.h"
#include "common/ports.h"
#include "notation/forsyth.h"
#include "notation/game_files.h"
#include "position/board.h"
#include "position/game.h"
#include "position/movegen.h"

// Lets a test compare the final position that an outside PGN reader finds in a file with the one
// the engine holds. One side runs the reader through the shell and cuts the FEN out of its output;
// the other builds four FEN fields from the engine's globals, once the side pointers and the ply-0
// list are refreshed.
ExtractReport extract(const std::string &binary, const std::string &dir, const std::string &file,
                      bool nulls) {
    std::string log = dir + "/extract.log", out = dir + "/extract.pgn";
    std::string command = binary + " -s -F --nofauxep" + (nulls ? " --allownullmoves" : "") + " -l" + log +
                          " -o" + out + " " + file + " >/dev/null 2>&1";
    ExtractReport r;
    // A failed run does not end the function: its message is put ahead of the log text, so empty
    // diagnostics mean a run with status 0 and an empty log.
    if (system(command.c_str()) != 0) r.diagnostics = "pgn-extract did not run: " + command;
    r.diagnostics += read_file(log);
    r.output = read_file(out);
    // The last such comment is the one after the final move. Without it, final_fen stays empty.
    size_t open = r.output.rfind("{ \"");
    size_t close = open == std::string::npos ? open : r.output.find("\" }", open);
    if (close != std::string::npos) r.final_fen = r.output.substr(open + 3, close - open - 3);
    return r;
}

std::string four_fields(const std::string &fen) {
    std::istringstream in(fen);
    std::string out, field;
    for (int i = 0; i < 4 && in >> field; i++)
        out += (i ? " " : "") + field;
    return out;
}

std::string engine_fen() {
    set_sides();
    turn_side = side_to_move;
    generate_moves(SELECT_ALL, 1);
    game_state();
    std::string placement = forsyth_text(board, 1);
    placement.resize(placement.size() - 2); // the " w" the placement writer always adds
    std::string fen = placement + (side_to_move->colour == WHITE ? " w " : " b ");
    fen += castling_field(unmoved_castling_rights());
    // The square comes from a listed capture, so it stays "-" when no en-passant move is legal;
    // two pawns able to capture give the same square.
    std::string ep = "-";
    for (int slot = 1; slot <= ply_count[0]; slot++)
        if (move_stack[slot]->flags & MF_EN_PASSANT) ep = square_text(move_stack[slot]->to);
    return fen + " " + ep;
}
