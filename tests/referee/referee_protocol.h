// The xboard protocol as the referee speaks it: feature answers, the kinds of
// line an engine sends, and the forms of the moves and positions sent to it.
#pragma once

// ---- Constants ------------------------------------------------------------
// classify_line answers.
constexpr int ENGINE_OTHER = 0;       // ignored ("tellics", "#" comments, ...)
constexpr int ENGINE_MOVE = 1;        // "move X", or the older "My move is: X"
constexpr int ENGINE_RESIGN = 2;      // "resign"
constexpr int ENGINE_CLAIM = 3;       // "1-0 {...}", "0-1 {...}", "1/2-1/2 {...}"
constexpr int ENGINE_ILLEGAL = 4;     // "Illegal move ...": it refused a move sent to it
constexpr int ENGINE_ERROR = 5;       // "Error ..."
constexpr int ENGINE_PONG = 6;        // "pong N"
constexpr int ENGINE_FEATURE = 7;     // "feature ..."
constexpr int ENGINE_DRAW_OFFER = 8;  // "offer draw"
constexpr int ENGINE_TELLUSER = 9;    // "telluser ..."
constexpr int ENGINE_USER_ERROR = 10; // "tellusererror ..."
constexpr int ENGINE_THINKING = 11;   // "depth score time nodes pv"
constexpr int ARGUMENT_SIZE = 256;

// ---- Operations -----------------------------------------------------------
// Returns the kind of an engine line; argument gets the move, result or pong number.
int classify_line(const char *line, char *argument, int size);
// Records the features of a "feature" line of engine n and answers each one.
void answer_features(int n, const char *line);
// Sends a legal move to engine n in its form (SAN or coordinates, with "usermove" when asked).
bool send_move(int n, int slot);
// Returns the text send_move would send for a slot (before the move is played).
const char *move_for_engine(int n, int slot);
// Sends the current position with "setboard" (or the edit commands without the feature).
bool send_position(int n, const char *fen);
// Tells whether the edit commands can carry the current position (castling by home squares, no en passant).
bool edit_can_carry();
// Writes the level line's time part: minutes, or minutes:seconds.
const char *level_base_text(double seconds);
