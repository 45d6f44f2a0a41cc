// The console's lines read back into moves and search figures.
#include "tests/console_lines.h"

#include <regex>

#include "position/board.h"
#include "position/game.h"
#include "tests/move_text.h"

// Parses console output with regular expressions: announced moves become a lookup through
// find_game_move, which needs the position before the move still set up, and thinking lines yield
// their two figures.
int announced_slot(const std::string &line) {
    // O-O-O must come first: otherwise O-O would match its start and the trailing .* would swallow
    // the rest.
    static const std::regex castle(R"(^\s*(O-O-O|O-O)[+#= ]?.*$)");
    static const std::regex move(R"(^\s*[KQRBN]?([a-h][1-8])[-x]([a-h][1-8])([QRBN]?).*$)");
    std::smatch m;
    if (std::regex_match(line, m, castle)) {
        int k = king_record(side_to_move)->square;
        // Castling is looked up as the king's two-square step, e.g. 95 to 97 for O-O, 93 for
        // O-O-O.
        return find_game_move(k, m[1] == "O-O" ? k + 2 : k - 2, 0);
    }
    if (!std::regex_match(line, m, move)) return 0;
    std::string from = m[1], to = m[2], promo = m[3];
    int f = named_square(from.c_str()), t = named_square(to.c_str());
    uint32_t flags = promo == "Q"   ? MF_PROMO_Q
                     : promo == "R" ? MF_PROMO_R
                     : promo == "B" ? MF_PROMO_B
                     : promo == "N" ? MF_PROMO_N
                                    : 0;
    return find_game_move(f, t, flags);
}

bool not_a_move(const std::string &line) {
    static const std::regex thinking(R"(^\s*\d+\.\d\d  .*$)");
    static const std::string continuation(54, ' ');
    // A line shorter than 54 characters can't equal the continuation indent, so an indented "
    // O-O" still counts as a move.
    return line.empty() || line[0] == ':' || line.compare(0, 54, continuation) == 0 ||
           std::regex_match(line, thinking);
}

bool read_thinking(const std::string &line, int &depth, int &number) {
    static const std::regex thinking(R"(^\s*(\d+)\.(\d\d)  .*$)");
    std::smatch m;
    if (!std::regex_match(line, m, thinking)) return false;
    // " 5.03   e2-e4" gives depth 5 and number 3; a failed match leaves both outputs untouched.
    depth = std::stoi(m[1]);
    number = std::stoi(m[2]);
    return true;
}
