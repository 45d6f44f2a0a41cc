// The referee's own view of a game, kept on the engine's position and generator.
//
// A start position comes from "startpos" or a FEN whose every field counts: the
// castling field marks rooks as moved where a right is missing, and an en-passant
// square is made real by setting up the position before the double step and
// playing that step, so that the generator offers the capture.  Every engine move
// is looked up in the legal list and played through the game operations; the end
// of the game (mate, stalemate, threefold repetition, fifty moves, dead material)
// is judged from the referee's own history of position keys, never from the
// engine's game state.
#pragma once

#include <cstdint>

// ---- Constants ------------------------------------------------------------
constexpr int REFEREE_MAX_PLIES = 1000; // longest game kept (the engine's history holds 1001 moves)
constexpr int SAN_TEXT_SIZE = 12;       // "Qh4xe1=Q#" and its terminator fit
constexpr int FEN_TEXT_SIZE = 128;
constexpr int FIFTY_MOVE_PLIES = 100;

// Game results.
constexpr int RESULT_NONE = 0;
constexpr int RESULT_WHITE_WINS = 1;
constexpr int RESULT_BLACK_WINS = 2;
constexpr int RESULT_DRAW = 3;

// Why a game ended.
constexpr int END_NONE = 0;
constexpr int END_CHECKMATE = 1;
constexpr int END_STALEMATE = 2;
constexpr int END_REPETITION = 3;
constexpr int END_FIFTY_MOVES = 4;
constexpr int END_DEAD_MATERIAL = 5;
constexpr int END_MAX_PLIES = 6; // the match's limit, not a rule of chess
constexpr int END_RESIGNATION = 7;
constexpr int END_FAULT = 8; // an engine's fault ended it

// Verdicts on a result claim.
constexpr int CLAIM_FALSE = 0;
constexpr int CLAIM_TRUE = 1;
constexpr int CLAIM_RESIGNATION = 2; // the claimant claimed its own loss

// Castling rights bits.
constexpr int CASTLE_WHITE_KING = 1;
constexpr int CASTLE_WHITE_QUEEN = 2;
constexpr int CASTLE_BLACK_KING = 4;
constexpr int CASTLE_BLACK_QUEEN = 8;

// ---- Records --------------------------------------------------------------
// What makes two positions the same for the repetition rule.
struct PositionKey {
    uint8_t squares[64]; // piece codes, a8 first
    uint8_t white_to_move;
    uint8_t castling;   // CASTLE_ bits
    uint8_t en_passant; // file 1..8 of a legal en-passant capture, 0 when none
};

// A start position as a FEN gives it.
struct StartPosition {
    int squares[64]; // piece codes, a8 first
    int colour;      // WHITE or BLACK to move
    int castling;    // CASTLE_ bits
    int en_passant;  // mailbox square passed over by the last double step, 0 when none
    int halfmove_clock;
    int fullmove;
};

// ---- Globals --------------------------------------------------------------
extern PositionKey position_keys[REFEREE_MAX_PLIES + 1]; // [0] the start, then after each ply
extern int position_key_count;
extern int halfmove_clock; // plies since the last capture or pawn move
extern int start_fullmove; // move number of the start position
extern int start_colour;   // side to move at the start
extern int game_plies;     // plies played since the start

// ---- Operations -----------------------------------------------------------
// Runs the engine's position start-up once and keeps it quiet (no log, no book).
void start_rules();
// Reads a FEN ("startpos" for the standard start); nullptr or the reason it is refused.
const char *read_fen(const char *text, StartPosition *start);
// Sets the game up from "startpos" or a FEN; nullptr or the reason it is refused.
const char *set_up_start(const char *text);
// Returns the colour to move (WHITE or BLACK).
int colour_to_move();
// Tells whether the side to move stands in check.
bool side_in_check();
// Returns the castling rights of the position (CASTLE_ bits).
int castling_rights();
// Returns the rights a GUI's edit mode implies: kings and rooks on their home squares.
int home_square_rights();
// Tells whether the legal list holds an en-passant capture.
bool en_passant_possible();
// Returns the number of legal moves (0 at mate or stalemate).
int legal_move_count();
// Returns the ply-0 slot of the i-th legal move (0-based).
int legal_move_slot(int i);
// Writes a legal move in standard algebraic notation without check marks.
const char *san_text(int slot);
// Writes a legal move as coordinates ("e2e4", "e7e8q", castling as the king's step).
const char *coordinate_text(int slot);
// Returns the slot of the legal move an engine's text names (coordinates or SAN), or 0.
int find_engine_move(const char *text);
// Plays a legal move into the game and records the new position's key.
void play_game_move(int slot);
// Judges the position by the rules of chess; an END_ reason, with the result.
int rules_end(int *result);
// Tells whether only kings and material that cannot mate are left.
bool dead_material();
// How often the current position has occurred in this game (this time included).
int repetition_count();
// Judges a result claim by the side of claimant_colour in the current position.
int judge_claim(int claimed_result, int claimant_colour);
// Returns the text of a result ("1-0", "0-1", "1/2-1/2", "*").
const char *result_text(int result);
// Returns the result a text names (RESULT_NONE when it names none).
int result_of_text(const char *text);
// Returns the reason of an end as the referee writes it ("checkmate", "repetition", ...).
const char *end_text(int reason);
// Writes the piece placement of the board as a FEN's first field.
const char *placement_text();
// Writes the current position as a FEN with all six fields.
const char *position_fen();
// Returns the move number of the move the side to move is about to make.
int current_move_number();
