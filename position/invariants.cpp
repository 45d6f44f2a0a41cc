// Invariant checker: rebuilds every maintained set from the pieces on the board
// and compares it with the incremental state.
#include "position/invariants.h"

#include <cstdio>
#include <cstring>

#include "position/board.h"

namespace {

// Checks the piece records, board arrays, side sets and hash keys against one another at three
// depths. move_squares_are_ok looks only at the squares of one move, placement_is_ok walks the
// records to test board arrays and keys, and position_is_ok adds a full recomputation through
// build_expected and scan_attacks. The two sampled entry points share one call counter that
// decides when the full check runs. They check without a buffer first, and report_failure repeats
// a failed check with one to get the text. Each depth stops at the first difference, so a report
// names one mismatch even if several exist.
struct Expected {
    uint32_t attacks[BOARD_SQUARES];
    int mobility;
    int count[20];
    uint32_t type_set[20];
    uint32_t sliders, attacked, slider_attacked, defended, threatened;
    int file_pawns[8];
    uint32_t pawn_files, file_ranks[8], pawns_5_7, pawns_6_7, pawns_7, doubled_files, seventh;
    int material, placement;
    int piece_mobility[17], piece_forward[17];
};

// Index 0 is White (pieces 1 to 16) and index 1 Black (17 to 32), as side_index maps them. The
// pair is shared scratch space that build_expected clears and refills, so its contents hold only
// until the next full check.
Expected expected[2];

int side_index(int n) { return n <= 16 ? 0 : 1; }

// Adds the attacks of piece n on sq to its side's expected sets, counting mobility.
void scan_attacks(int n, int sq) {
    const PieceRecord *rec = piece_table[n];
    Expected &x = expected[side_index(n)];
    const SideRecord *own = side_of(n);
    // Turns the piece number into a slot of its side: 1 and 17 both give slot 1, 16 and 32 both
    // give slot 16.
    int slot = ((n - 1) & 15) + 1;
    uint32_t bit = piece_bit(n);
    int type = rec->code & TYPE_MASK;
    if (type == PAWN) {
        // Pawns enter the attack sets but add no mobility. An edge pawn also marks a border
        // square: a white pawn on 81 marks 70 and 72. The comparison covers border squares too, so
        // the incremental code has to keep such bits.
        x.attacks[sq + own->forward - 1] |= bit;
        x.attacks[sq + own->forward + 1] |= bit;
        return;
    }
    const int *lists[2] = {nullptr, nullptr};
    int limit = 8;
    if (type == KNIGHT)
        lists[0] = knight_steps, limit = 1;
    else if (type == KING)
        lists[0] = bishop_steps, lists[1] = rook_steps, limit = 1;
    else if (type == BISHOP)
        lists[0] = bishop_steps;
    else if (type == ROOK)
        lists[0] = rook_steps;
    else
        lists[0] = bishop_steps, lists[1] = rook_steps;
    // A null second list ends the outer loop for pieces with one kind of step, and a zero step
    // ends each list.
    for (int l = 0; l < 2 && lists[l]; l++) {
        for (const int *d = lists[l]; *d; d++) {
            int s = sq + *d;
            // The square of the first piece met, of either colour, is counted before the ray
            // stops, so defended own pieces add to mobility. A limit of 8 never cuts a ray short,
            // since the border comes first.
            for (int i = 0; i < limit && board[s] != BORDER; i++, s += *d) {
                x.attacks[s] |= bit;
                x.piece_mobility[slot]++;
                // Only sliders have forward mobility. White's forward is -10, so a step of -9
                // gives 90 and counts, while a sideways step of -1 gives exactly 10 and does not;
                // hence the strict comparison.
                if (limit > 1 && *d * own->forward > 10) x.piece_forward[slot]++;
                if (board[s] & COLOUR_MASK) break;
            }
        }
    }
}

// Works in two passes, because the status sets of a piece depend on the attacks and sliders of
// both sides, which are complete only once every piece has been scanned.
void build_expected() {
    memset(expected, 0, sizeof expected);
    for (int n = 1; n <= 32; n++) {
        const PieceRecord *rec = piece_table[n];
        int sq = rec->square;
        // Square 0 marks a piece off the board, which adds to no set or sum.
        if (!sq) continue;
        Expected &x = expected[side_index(n)];
        uint32_t bit = piece_bit(n);
        int type = rec->code & TYPE_MASK;
        x.count[0]++;
        x.count[type]++;
        x.type_set[0] |= bit;
        x.type_set[type] |= bit;
        x.material += rec->value;
        x.placement += rec->square_value[sq];
        if (rec->code & SLIDER_BIT) x.sliders |= bit;
        bool white = n <= 16;
        // Square 85 gives rank 10 - 8 = 2 and, below, file index 5 - 1 = 4. Its relative rank is 2
        // for White and 7 for Black, so one set of rank tests serves both sides.
        int rank = 10 - sq / 10;                // 1..8
        int relative = white ? rank : 9 - rank; // from the side's own back rank
        if (type == PAWN) {
            int f = sq % 10 - 1;
            x.file_pawns[f]++;
            x.pawn_files |= 1u << f;
            x.file_ranks[f] |= 1u << (relative - 1);
            // The count was raised just above, so the second pawn on a file sets the bit.
            if (x.file_pawns[f] >= 2) x.doubled_files |= 1u << f;
            if (relative >= 5 && relative <= 7) x.pawns_5_7 |= bit;
            if (relative >= 6 && relative <= 7) x.pawns_6_7 |= bit;
            if (relative == 7) x.pawns_7 |= bit;
        } else if (type == ROOK && relative == 7) {
            x.seventh |= bit;
        }
        scan_attacks(n, sq);
    }
    for (int i = 0; i < 2; i++)
        for (int f = 0; f < 17; f++)
            expected[i].mobility += expected[i].piece_mobility[f];
    // Status sets of every piece from the finished attack sets.
    for (int n = 1; n <= 32; n++) {
        const PieceRecord *rec = piece_table[n];
        int sq = rec->square;
        if (!sq) continue;
        int me = side_index(n);
        Expected &x = expected[me];
        const Expected &e = expected[1 - me];
        uint32_t bit = piece_bit(n);
        if (x.attacks[sq]) x.defended |= bit;
        if (e.attacks[sq]) x.attacked |= bit;
        // The piece's own mask selects which of the enemy attackers make it threatened; attacked
        // counts them all.
        if (e.attacks[sq] & (uint32_t)rec->mask) x.threatened |= bit;
        if (e.attacks[sq] & e.sliders) x.slider_attacked |= bit;
    }
}

// Returns false in every case, so a caller can report and leave in one statement. Without a buffer
// the formatting is skipped.
bool fail(char *why, int size, const char *what, int side, int detail) {
    if (why && size > 0) snprintf(why, size, "%s differs (side %d, %d)", what, side, detail);
    return false;
}

} // namespace

// Goes from the records to the board, so it needs none of the attack sets and can be used while
// those are not up to date.
bool placement_is_ok(char *why, int why_size) {
    uint32_t key = 0, pkey = 0;
    static const int kind_of_type[20] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 5};
    for (int n = 1; n <= 32; n++) {
        const PieceRecord *rec = piece_table[n];
        int sq = rec->square;
        if (!sq) continue;
        if (board[sq] != rec->code || board_index[sq] != n || board_mask[sq] != rec->mask)
            return fail(why, why_size, "board arrays", side_index(n), sq);
        // Each side has 600 keys, 100 for each of six kinds, indexed by square. A black piece of
        // kind 1 on 85 uses 600 + 100 + 85 = 785.
        uint32_t k = random_keys[side_index(n) * 600 + kind_of_type[rec->code & TYPE_MASK] * 100 + sq];
        key ^= k;
        if ((rec->code & TYPE_MASK) == PAWN) pkey ^= k;
    }
    // The match must be exact, so hash_key may hold nothing but piece placement: mixing in the
    // turn or castling rights would fail here.
    if (key != hash_key) return fail(why, why_size, "hash_key", 0, 0);
    if (pkey != pawn_key) return fail(why, why_size, "pawn_key", 0, 0);
    return true;
}

bool position_is_ok(char *why, int why_size) {
    // Has to come first: build_expected takes squares from the records but stops rays at what the
    // board array shows, so the two must agree before its result means anything.
    if (!placement_is_ok(why, why_size)) return false;
    build_expected();
    for (int sq = 0; sq < BOARD_SQUARES; sq++) {
        bool border = sq < 21 || sq > 98 || sq % 10 == 0 || sq % 10 == 9;
        if (border && (board[sq] != BORDER || board_index[sq] != BORDER_PIECE))
            return fail(why, why_size, "border", 0, sq);
        if (!border && board[sq] == 0 && (board_index[sq] != 0 || board_mask[sq] != 0))
            return fail(why, why_size, "empty square", 0, sq);
        // The reverse of the test in placement_is_ok: it finds an occupied square that no record
        // claims, such as one left uncleared when its piece moved on.
        if (!border && board[sq] != 0 && piece_table[board_index[sq]]->square != sq)
            return fail(why, why_size, "piece square", 0, sq);
    }
    for (int i = 0; i < 2; i++) {
        const SideRecord &s = i == 0 ? white_side : black_side;
        const Expected &x = expected[i];
        bool white = i == 0;
        // With pieces pointing at piece_table or 16 entries beyond it, slots 1 to 16 reach pieces
        // 1 to 16 or 17 to 32.
        if (s.colour != (white ? WHITE : BLACK) || s.side_number != i + 1 ||
            s.forward != (white ? -10 : 10) || s.pieces != piece_table + (white ? 0 : 16) ||
            s.other != (white ? &black_side : &white_side))
            return fail(why, why_size, "set-up fields", i, 0);
        for (int sq = 0; sq < BOARD_SQUARES; sq++)
            if (s.attacks[sq] != x.attacks[sq]) return fail(why, why_size, "attacks", i, sq);
        if (s.mobility != x.mobility) return fail(why, why_size, "mobility", i, s.mobility);
        for (int t = 0; t < 20; t++) {
            if (s.count[t] != x.count[t]) return fail(why, why_size, "count", i, t);
            if (s.type_set[t] != x.type_set[t]) return fail(why, why_size, "type_set", i, t);
        }
        if (s.present != x.type_set[0]) return fail(why, why_size, "present", i, 0);
        if (s.sliders != x.sliders) return fail(why, why_size, "sliders", i, 0);
        if (s.attacked != x.attacked) return fail(why, why_size, "attacked", i, 0);
        if (s.slider_attacked != x.slider_attacked) return fail(why, why_size, "slider_attacked", i, 0);
        if (s.defended != x.defended) return fail(why, why_size, "defended", i, 0);
        if (s.threatened != x.threatened) return fail(why, why_size, "threatened", i, 0);
        if (s.material != x.material) return fail(why, why_size, "material", i, 0);
        if (s.placement != x.placement) return fail(why, why_size, "placement", i, 0);
        for (int f = 0; f < 8; f++) {
            if (s.file_pawns[f] != x.file_pawns[f]) return fail(why, why_size, "file_pawns", i, f);
            if (s.file_ranks[f] != x.file_ranks[f]) return fail(why, why_size, "file_ranks", i, f);
        }
        if (s.pawn_files != x.pawn_files) return fail(why, why_size, "pawn_files", i, 0);
        if (s.doubled_files != x.doubled_files) return fail(why, why_size, "doubled_files", i, 0);
        if (s.pawns_5_7 != x.pawns_5_7) return fail(why, why_size, "pawns_5_7", i, 0);
        if (s.pawns_6_7 != x.pawns_6_7) return fail(why, why_size, "pawns_6_7", i, 0);
        if (s.pawns_7 != x.pawns_7) return fail(why, why_size, "pawns_7", i, 0);
        if (s.seventh != x.seventh) return fail(why, why_size, "seventh", i, 0);
        // Set whenever the two rook slots defend each other (it may lag behind when they stop).
        const PieceRecord *r1 = s.pieces[3], *r2 = s.pieces[4];
        // Slot 3 owns bit 0x04 and slot 4 bit 0x08, so each rook's square is tested for the other
        // rook's bit. The test works one way only: a stale rooks_connected passes.
        bool mutual =
            r1->square && r2->square && (x.attacks[r1->square] & 0x08) && (x.attacks[r2->square] & 0x04);
        if (mutual && s.rooks_connected != 0x0C) return fail(why, why_size, "rooks_connected", i, 0);
        // Pieces off the board are included, so a captured piece that had moved must keep its bit
        // in moved.
        uint32_t moved = 0;
        for (int slot = 1; slot <= 16; slot++)
            if (s.pieces[slot]->moves_made > 0) moved |= 1u << (slot - 1);
        if (s.moved != moved) return fail(why, why_size, "moved", i, (int)s.moved);
        for (int slot = 1; slot <= 16; slot++) {
            const PieceRecord *rec = s.pieces[slot];
            if (rec->moves_made < 0) return fail(why, why_size, "moves_made", i, slot);
            if (!rec->square) {
                // A piece off the board attacks nothing.
                if (rec->mobility != 0 || rec->forward_mobility != 0)
                    return fail(why, why_size, "mobility off the board", i, slot);
                continue;
            }
            // For a pawn the expected value is 0, since scan_attacks counts no mobility for it.
            if (rec->mobility != x.piece_mobility[slot])
                return fail(why, why_size, "piece mobility", i, slot);
            if (rec->forward_mobility != x.piece_forward[slot])
                return fail(why, why_size, "forward mobility", i, slot);
        }
    }
    return true;
}

// Tells whether piece n stands on sq in its record and in the board arrays.
static bool stands(int n, int sq) {
    const PieceRecord *rec = piece_table[n];
    return rec->square == sq && board[sq] == rec->code && board_index[sq] == n && board_mask[sq] == rec->mask;
}

// Tells whether sq is empty in the board arrays.
static bool empty_square(int sq) { return board[sq] == 0 && board_index[sq] == 0 && board_mask[sq] == 0; }

// The cheap check after a make or an unmake; made tells which of the two states the board should
// be in. A null move touches no squares and passes.
bool move_squares_are_ok(const MoveRecord *rec, bool made, char *why, int why_size) {
    if (rec->flags & MF_NONE) return true;
    int victim = rec->captured, victim_square = 0;
    // In an en-passant capture the victim stands beside the target square, not on it. Its square
    // is worked out from side_to_move, so the turn must not be flipped between the move and this
    // check.
    if (victim)
        victim_square = rec->flags & MF_EN_PASSANT ? en_passant_victim(side_to_move, rec->to) : rec->to;
    if (made) {
        if (!stands(rec->piece, rec->to)) return fail(why, why_size, "mover after make", 0, rec->to);
        if (!empty_square(rec->from)) return fail(why, why_size, "from-square after make", 0, rec->from);
        if (victim && piece_table[victim]->square != 0)
            return fail(why, why_size, "captured piece", 0, victim);
        if (victim_square && victim_square != rec->to && !empty_square(victim_square))
            return fail(why, why_size, "en-passant square after make", 0, victim_square);
    } else {
        if (!stands(rec->piece, rec->from)) return fail(why, why_size, "mover after unmake", 0, rec->from);
        if (victim && !stands(victim, victim_square))
            return fail(why, why_size, "captured piece after unmake", 0, victim_square);
        // Covers quiet moves, where victim_square is 0, and en passant. After an ordinary capture
        // is unmade the target holds the victim again, which the test above has confirmed.
        if (victim_square != rec->to && !empty_square(rec->to))
            return fail(why, why_size, "to-square after unmake", 0, rec->to);
    }
    return true;
}

static unsigned long sampled_calls = 0; // of the sampled checks, counting from the start

// Writes what a failed sampled check found to standard error (rec: the move of a make or
// unmake, or none at a node end); returns false.
static bool report_failure(const MoveRecord *rec, bool made, bool whole) {
    // Relies on the position being unchanged since the failed check, so that the repeat meets the
    // same difference. The move's squares are tried first, in the order the sampled check used.
    char why[96] = "";
    const char *part = "whole position";
    if (rec && !move_squares_are_ok(rec, made, why, sizeof why))
        part = "the move's squares";
    else if (whole)
        position_is_ok(why, sizeof why);
    fprintf(stderr, "check %lu (%s): %s\n", sampled_calls, part, why);
    return false;
}

// The hot paths below describe nothing: only a failure is looked at again, with a buffer.
bool move_is_ok_sampled(const MoveRecord *rec, bool made) {
    bool whole = ++sampled_calls % FULL_CHECK_INTERVAL == 0;
    // The move's squares are checked on every call; the full rebuild runs only when the shared
    // counter reaches a multiple of FULL_CHECK_INTERVAL.
    if (move_squares_are_ok(rec, made) && (!whole || position_is_ok())) return true;
    return report_failure(rec, made, whole);
}

// Between full checks this only advances the counter and returns true, so a true result usually
// says nothing about the position.
bool position_is_ok_sampled() {
    bool whole = ++sampled_calls % FULL_CHECK_INTERVAL == 0;
    if (!whole || position_is_ok()) return true;
    return report_failure(nullptr, false, whole);
}
