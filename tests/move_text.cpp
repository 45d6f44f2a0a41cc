// Coordinate text of moves, on the engine's square_text and square_of.
#include "tests/move_text.h"

#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"

// Moves turn into coordinate text here, and the readers below split such text by position: from
// square at 0, to square at 2, promotion letter at 4.
std::string record_text(const MoveRecord &m, bool mark_en_passant) {
    std::string s = square_text(m.from);
    s += square_text(m.to);
    if (m.flags & MF_PROMO_Q) s += 'q';
    if (m.flags & MF_PROMO_R) s += 'r';
    if (m.flags & MF_PROMO_B) s += 'b';
    if (m.flags & MF_PROMO_N) s += 'n';
    if (mark_en_passant && (m.flags & MF_EN_PASSANT)) s += 'e';
    return s;
}

// Reads just two characters, so it also works on a pointer into longer text.
int named_square(const char *text) { return square_of(text[0], text[1]); }

int named_code(const char *text) { return (named_square(text) << 8) | named_square(text + 2); }

// Needs at least four characters: for "e2e4", text[4] is the terminating NUL and gives 0.
uint32_t named_promotion(const char *text) {
    switch (text[4]) {
    case 'q':
        return MF_PROMO_Q;
    case 'r':
        return MF_PROMO_R;
    case 'b':
        return MF_PROMO_B;
    case 'n':
        return MF_PROMO_N;
    default:
        return 0;
    }
}

int game_slot(const char *text) {
    return find_game_move(named_square(text), named_square(text + 2), named_promotion(text));
}
