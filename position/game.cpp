// Operations on the game as a whole: game moves, take-back and replay, square
// edits, the legal-list lookup, the game state and the activity average.
#include "position/game.h"

#include <cstring>
#include <initializer_list>

#include "common/codes.h"
#include "common/ports.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/make_move.h"
#include "position/movegen.h"

int redo_limit = 0;
unsigned activity_average = 0;

// Stands in for ply_move[0] when no move was ever made at the game ply.
static MoveRecord take_back_record;

void play_move(int slot) {
    // Notation hints from the other own pieces of the same type reaching the square.
    MoveRecord *rec = move_stack[slot];
    if (!(rec->flags & MF_NONE)) {
        const PieceRecord *mover = piece_table[rec->piece];
        uint32_t b = piece_bit(rec->piece);
        uint32_t others = side_to_move->attacks[rec->to] & ~b & SET_SLOTS;
        while (int q = pop_slot(others)) {
            const PieceRecord *p = slot_record(side_to_move, q);
            if ((p->code & TYPE_MASK) != (mover->code & TYPE_MASK)) continue;
            rec->flags |= p->square % 10 != mover->square % 10 ? MF_FILE : MF_RANK;
        }
    }
    // Make it and change the turn.
    make_move(slot);
    flip_side(+1);
    // Push it onto the history window.
    memmove(&game_history[0], &game_history[1], (HISTORY_SIZE - 1) * sizeof(HistoryEntry));
    game_history[0].move.flags |= MF_NONE;
    game_history[HISTORY_SIZE - 1].move = *rec;
    game_history[HISTORY_SIZE - 1].key = hash_key;
}

bool pass_move() {
    set_sides(); // a set-up just before may have left the side pointers behind
    if (king_attacked(side_to_move)) return false;
    start_list();
    play_move(finish_list());
    return true;
}

int take_back() {
    // Nothing before the first move since the set-up, or a passed turn.
    const MoveRecord *last = get_move(1);
    if (game_ply <= set_up_ply || !last || (last->flags & MF_NONE)) return 0;
    // Rotate the window back; the move taken back waits at index 0 for a replay.
    HistoryEntry taken = game_history[HISTORY_SIZE - 1];
    memmove(&game_history[1], &game_history[0], (HISTORY_SIZE - 1) * sizeof(HistoryEntry));
    game_history[0] = taken;
    // Unmake it.
    if (!ply_move[ply]) ply_move[ply] = &take_back_record;
    *ply_move[ply] = taken.move;
    flip_side(-1);
    unmake_move();
    return 1;
}

int redo_move(int show) {
    if (game_ply > redo_limit) return 0;
    const HistoryEntry e = game_history[0];
    int slot = find_game_move(e.move.from, e.move.to, e.move.flags);
    if (slot == 0) return 0;
    if (show) {
        uint32_t beep = game_flags & GF_BEEP;
        game_flags &= ~GF_BEEP;
        show_engine_move(slot, 0);
        game_flags |= beep;
    }
    play_move(slot);
    if (e.move.flags & MF_MARK) get_move(1)->flags |= MF_MARK;
    return 1;
}

void step_through(int n) {
    if (search_flags & SF_SEARCHING) return;
    while (n != 0) {
        if (n < 0 ? !take_back() : !redo_move(0)) break;
        const MoveRecord *last = get_move(1);
        if (last && (last->flags & MF_MARK)) n += n < 0 ? 1 : -1;
        refresh_game(nullptr);
    }
}

// Tells whether code is one colour bit plus one of the six piece types.
static bool is_piece_code(int code) {
    int type = code & TYPE_MASK, colour = code & ~TYPE_MASK;
    bool type_ok =
        type == KNIGHT || type == BISHOP || type == ROOK || type == QUEEN || type == PAWN || type == KING;
    return type_ok && (colour == WHITE || colour == BLACK);
}

// Resets a record taken off the board to its home code and value.
static void reset_record(PieceRecord *rec) {
    rec->code = rec->home_code;
    rec->value = rec->home_value;
    rec->promoted_at = 0;
}

int put_piece(int code, int sq) {
    // Only playing squares and real piece codes.
    if (!is_playing_square(sq)) return 0;
    if (code != 0 && !is_piece_code(code)) return 0;
    // Take off what stands there.
    int removed = 0;
    if (board[sq] & COLOUR_MASK) {
        if (board[sq] != code) {
            removed = board_index[sq];
            remove_piece(removed, sq);
            reset_record(piece_table[removed]);
        }
    }
    // Clearing the square is done.
    if (code != 0 && board[sq] != code) {
        // A free record of this kind.
        SideRecord *side = code & WHITE ? &white_side : &black_side;
        int placed = 0, kind_value = 0;
        for (int i = 1; i <= 16 && !placed; i++) {
            PieceRecord *rec = slot_record(side, i);
            if (rec->home_code != code) continue;
            kind_value = rec->home_value;
            if (rec->square == 0) {
                reset_record(rec);
                place_piece(side == &white_side ? i : i + 16, sq);
                placed = i;
            }
        }
        // Otherwise an extra piece goes into a free pawn slot.
        int type = code & TYPE_MASK;
        if (!placed && type != KING && type != PAWN) {
            for (int i = 9; i <= 16 && !placed; i++) {
                PieceRecord *rec = slot_record(side, i);
                if (rec->square != 0) continue;
                rec->code = code;
                rec->value = kind_value;
                rec->promoted_at = game_ply;
                place_piece(side == &white_side ? i : i + 16, sq);
                placed = i;
            }
        }
        if (!placed) {
            if (removed) place_piece(removed, sq);
            return 0;
        }
        // A piece on a home square of its kind counts as unmoved.
        PieceRecord *rec = slot_record(side, placed);
        rec->moves_made = 1;
        side->moved |= 1u << (placed - 1);
        for (int i = 1; i <= 16; i++) {
            if (slot_record(side, i)->home_code == code && slot_record(side, i)->home_square == sq) {
                rec->moves_made = 0;
                side->moved &= ~(1u << (placed - 1));
                break;
            }
        }
    }
    // Success: the edited position is a new set-up, which nothing takes back or replays across.
    memcpy(setup_board, board, sizeof board);
    game_flags |= GF_SET_UP;
    set_up_ply = game_ply;
    set_up_key = hash_key;
    set_up_passant_pawn = 0; // the edited board is not the one whose pawn just stepped two squares
    set_up_rights = unmoved_castling_rights();
    redo_limit = 0;
    return CMD_SQUARE;
}

// Tells whether a square argument matches (255 any, 254 any non-zero).
static inline bool square_matches(int wanted, int actual) {
    return wanted == 255 || wanted == actual || (wanted == 254 && actual != 0);
}

int find_game_move(int from, int to, uint32_t flags) {
    for (int slot = 1; slot <= ply_count[0]; slot++) {
        const MoveRecord *m = move_stack[slot];
        if (m->flags & MF_NONE) continue;
        if (!square_matches(from, m->from) || !square_matches(to, m->to)) continue;
        if (flags && ((flags >> 8) & 0xF) != ((m->flags >> 8) & 0xF)) continue;
        return slot;
    }
    return 0;
}

bool legal_after(int slot, int from, int to, uint32_t flags) {
    if (ply != 0 || slot < 1 || slot > ply_count[0] || (move_stack[slot]->flags & MF_NONE)) return false;
    if (!is_playing_square(from) || !is_playing_square(to)) return false;
    MoveRecord *last = ply_move[0];
    int saved_root = root_ply;
    long made = stat_srch, captures = stat_captures, generated = stat_gen;
    bool legal = false;
    // The list after the move, at ply 1; the legality test of add_move needs it to be the root.
    if (make_move(slot)) {
        flip_side(+1);
        list_base += ply_count[0];
        ply = root_ply = 1;
        generate_moves(SELECT_ALL, 1);
        for (int i = 1; i <= ply_count[1] && !legal; i++) {
            const MoveRecord *m = move_stack[list_base + i];
            legal = !(m->flags & MF_NONE) && m->from == from && m->to == to &&
                    (m->flags & MF_PROMO) == (flags & MF_PROMO);
        }
        ply = 0;
        list_base -= ply_count[0];
        flip_side(-1);
    }
    unmake_move();
    ply_move[0] = last;
    root_ply = saved_root;
    stat_srch = made;
    stat_captures = captures;
    stat_gen = generated;
    return legal;
}

int game_state() {
    MoveRecord *e = get_move(1);
    // No legal move: mate or stalemate.
    if (e && (move_stack[list_base + 1]->flags & MF_NONE)) {
        e->flags |= MF_FINAL;
        if (e->flags & MF_CHECK) {
            if (side_to_move->colour & engine_side) return STATE_ENGINE_MATED;
            if (opponent->colour & engine_side) return STATE_ENGINE_MATES;
            return STATE_MATE;
        }
        return STATE_STALEMATE;
    }
    if (e) {
        // A protocol game is drawn only by the rules: a GUI takes any other claim as false.
        bool drawn = protocol_mode ? material_is_dead()
                                   : lacks_mating_material(&white_side) && lacks_mating_material(&black_side);
        if (drawn) return STATE_DRAW;
        if ((e->flags & MF_FINAL) && (e->flags & MF_REPEAT)) return STATE_DRAW;
    }
    // Otherwise the state says whose turn it is.
    if (side_to_move->colour & engine_side) return STATE_MY_MOVE;
    if (e && (e->flags & MF_CHECK)) return STATE_CHECK;
    return STATE_YOUR_MOVE;
}

void update_activity() {
    unsigned now = (unsigned)(ply_count[ply] + white_side.mobility + black_side.mobility);
    unsigned a = activity_average;
    if (a == 0) {
        a = now;
        if (game_ply == 1 && !(game_flags & GF_SET_UP)) a *= 3;
    }
    activity_average = (now + 9 * a + 5) / 10;
}

bool kings_are_legal(int colour_to_move) {
    // Count on the board itself: the check must hold whatever the records say.
    int white_kings = 0, black_kings = 0;
    for (int sq = SQ_A8; sq <= SQ_H1; sq++) {
        if ((board[sq] & TYPE_MASK) != KING) continue;
        if ((board[sq] & COLOUR_MASK) == WHITE) white_kings++;
        if ((board[sq] & COLOUR_MASK) == BLACK) black_kings++;
    }
    if (white_kings != 1 || black_kings != 1) return false;
    const SideRecord *waiting = colour_to_move == WHITE ? &black_side : &white_side;
    return !king_attacked(waiting);
}

int refresh_game(int *state) {
    set_sides();
    turn_side = side_to_move;
    update_activity();
    compute_game_stage();
    book_class();
    int first = generate_game_moves();
    int judged = game_state();
    if (state) *state = judged;
    return first;
}

int generate_game_moves() {
    // A position edited square by square may not be playable yet: nothing is listed,
    // accepted or searched there until the edits make it so.
    if (kings_are_legal(side_to_move->colour)) return generate_moves(SELECT_ALL, 1);
    start_list();
    return ply_first[0] = finish_list();
}

// The four castling wings: the king's and the rook's home squares and the right they give.
static const struct {
    int colour, king_square, rook_square, right;
} castling_wings[] = {{WHITE, SQ_E1, SQ_H1, CASTLE_WHITE_SHORT},
                      {WHITE, SQ_E1, SQ_A1, CASTLE_WHITE_LONG},
                      {BLACK, SQ_E8, SQ_H8, CASTLE_BLACK_SHORT},
                      {BLACK, SQ_E8, SQ_A8, CASTLE_BLACK_LONG}};

int home_square_rights(const int *squares) {
    int rights = 0;
    for (const auto &w : castling_wings)
        if (squares[w.king_square] == (w.colour | KING) && squares[w.rook_square] == (w.colour | ROOK))
            rights |= w.right;
    return rights;
}

int unmoved_castling_rights() {
    int rights = 0;
    for (const auto &w : castling_wings) {
        if (!(home_square_rights(board) & w.right)) continue;
        if (piece_table[board_index[w.king_square]]->moves_made == 0 &&
            piece_table[board_index[w.rook_square]]->moves_made == 0)
            rights |= w.right;
    }
    return rights;
}

// Everything a set-up changes, as save_position found it.
struct SavedPosition {
    int board[BOARD_SQUARES], board_index[BOARD_SQUARES], board_mask[BOARD_SQUARES];
    int display_board[BOARD_SQUARES], setup_board[BOARD_SQUARES];
    PieceRecord pieces[PIECE_RECORDS];
    SideRecord white, black;
    SideRecord *side_to_move, *opponent, *turn_side;
    int game_ply, set_up_ply, redo_limit, set_up_rights;
    uint32_t set_up_key;
    int set_up_passant_pawn, set_up_passant_ply;
    uint32_t set_up_passant_key;
    uint32_t hash_key, pawn_key, set_up_flags;
    unsigned activity_average;
    int stage_open, stage_middle, stage_end, ending_code, opening_class;
};

// The flags a set-up changes.
constexpr uint32_t SET_UP_FLAGS = GF_SET_UP | GF_SELECTIVE;

static SavedPosition saved;

void save_position() {
    memcpy(saved.board, board, sizeof board);
    memcpy(saved.board_index, board_index, sizeof board_index);
    memcpy(saved.board_mask, board_mask, sizeof board_mask);
    memcpy(saved.display_board, display_board, sizeof display_board);
    memcpy(saved.setup_board, setup_board, sizeof setup_board);
    for (int i = 0; i < PIECE_RECORDS; i++)
        saved.pieces[i] = piece_block[i];
    saved.white = white_side;
    saved.black = black_side;
    saved.side_to_move = side_to_move;
    saved.opponent = opponent;
    saved.turn_side = turn_side;
    saved.game_ply = game_ply;
    saved.set_up_ply = set_up_ply;
    saved.set_up_key = set_up_key;
    saved.set_up_rights = set_up_rights;
    saved.set_up_passant_pawn = set_up_passant_pawn;
    saved.set_up_passant_ply = set_up_passant_ply;
    saved.set_up_passant_key = set_up_passant_key;
    saved.redo_limit = redo_limit;
    saved.hash_key = hash_key;
    saved.pawn_key = pawn_key;
    saved.set_up_flags = game_flags & SET_UP_FLAGS;
    saved.activity_average = activity_average;
    saved.stage_open = stage_open;
    saved.stage_middle = stage_middle;
    saved.stage_end = stage_end;
    saved.ending_code = ending_code;
    saved.opening_class = opening_class;
}

void restore_position() {
    memcpy(board, saved.board, sizeof board);
    memcpy(board_index, saved.board_index, sizeof board_index);
    memcpy(board_mask, saved.board_mask, sizeof board_mask);
    memcpy(display_board, saved.display_board, sizeof display_board);
    memcpy(setup_board, saved.setup_board, sizeof setup_board);
    // The records are the same block throughout; only their contents change.
    for (int i = 0; i < PIECE_RECORDS; i++) {
        piece_table[i] = &piece_block[i];
        piece_block[i] = saved.pieces[i];
    }
    white_side = saved.white;
    black_side = saved.black;
    side_to_move = saved.side_to_move;
    opponent = saved.opponent;
    turn_side = saved.turn_side;
    game_ply = saved.game_ply;
    set_up_ply = saved.set_up_ply;
    set_up_key = saved.set_up_key;
    set_up_rights = saved.set_up_rights;
    set_up_passant_pawn = saved.set_up_passant_pawn;
    set_up_passant_ply = saved.set_up_passant_ply;
    set_up_passant_key = saved.set_up_passant_key;
    redo_limit = saved.redo_limit;
    hash_key = saved.hash_key;
    pawn_key = saved.pawn_key;
    game_flags = (game_flags & ~SET_UP_FLAGS) | saved.set_up_flags;
    activity_average = saved.activity_average;
    stage_open = saved.stage_open;
    stage_middle = saved.stage_middle;
    stage_end = saved.stage_end;
    ending_code = saved.ending_code;
    opening_class = saved.opening_class;
}

// The rest of the game in hand, beside save_position's copy.
static HistoryEntry saved_history[HISTORY_SIZE];
static long saved_srch, saved_captures, saved_gen;

void save_game_in_hand() {
    save_position();
    memcpy(saved_history, game_history, sizeof game_history);
    saved_srch = stat_srch;
    saved_captures = stat_captures;
    saved_gen = stat_gen;
}

void restore_game_in_hand() {
    restore_position();
    memcpy(game_history, saved_history, sizeof game_history);
    generate_game_moves();
    stat_srch = saved_srch;
    stat_captures = saved_captures;
    stat_gen = saved_gen;
}

bool material_is_dead() {
    int minors = 0, knights = 0, light = 0, dark = 0;
    for (const SideRecord *side : {(const SideRecord *)&white_side, (const SideRecord *)&black_side}) {
        if (side->count[PAWN] || side->count[QUEEN] || side->count[ROOK]) return false;
        minors += side->count[KNIGHT] + side->count[BISHOP];
        knights += side->count[KNIGHT];
    }
    if (minors <= 1) return true;
    if (knights) return false; // a knight beside another minor piece can still be mated with
    for (int sq = SQ_A8; sq <= SQ_H1; sq++) {
        if (!(board[sq] & COLOUR_MASK) || (board[sq] & TYPE_MASK) != BISHOP) continue;
        if ((sq / 10 + sq % 10) % 2 == 0)
            light++;
        else
            dark++;
    }
    return light == 0 || dark == 0;
}
