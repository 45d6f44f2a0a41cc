// Game files: the position-and-moves script (.POS), PGN records and the listing (.LST).
//
// The .POS file is a script of console commands and long-form moves that the
// console reader runs again, so it restores the settings, the clocks, the set-up
// position, the moves and the marks.  PGN records are appended in the standard
// export form that other programs read: the seven tags (SetUp and FEN for a
// set-up game, with the real side to move and castling rights), SAN moves, "--"
// for a passed move and the termination marker.  The PGN reader also takes what
// other programs write (move numbers glued to moves, glyphs, NAGs, comments,
// variations) and the older forms this engine wrote.  It reads sequentially and
// only tokenises the games before the wanted one.  The loaders read a named file
// and never trust it: every buffer is fixed and every over-long line, tag or token
// is cut, so any file of bytes loads as far as it makes sense and no further.
#pragma once

#include <cstdio>

// ---- Text sizes (terminator included) -------------------------------------
constexpr int NAME_SIZE = 80;
constexpr int FILE_BASE_CHARS = 8; // file names are cut to this many characters
constexpr int FILE_EXT_SIZE = 8;
constexpr int FILE_NAME_SIZE = 80; // base and extension together
constexpr int COMMENT_SIZE = 254;
constexpr int RESULT_SIZE = 10;

// ---- Game-file layout -----------------------------------------------------
// A .POS line: the longest one written ("; " and a whole comment) with its line end.
constexpr int POS_LINE_SIZE = COMMENT_SIZE + 4;
constexpr int PGN_TEXT_SIZE = 100; // a PGN tag or token keeps at most 99 characters
constexpr int PGN_LINE_BREAK = 65; // movetext: a line past this column ends before the next move
constexpr int LISTING_WIDTH = 72;  // the listing wraps before this column would be passed
constexpr int PGN_BUFFER_SIZE = 1 << 16;

// ---- Globals --------------------------------------------------------------
extern char program_name[NAME_SIZE];  // "ZORNET": the engine's PGN player name and default file base
extern char opponent_name[NAME_SIZE]; // the protocol's "name"; empty when not given
extern char file_base[NAME_SIZE];     // the current file name without extension
extern char file_ext[FILE_EXT_SIZE];  // ".POS", or ".PGN" in the case it was typed
extern char game_comment[COMMENT_SIZE];
extern char game_result[RESULT_SIZE]; // the protocol's "result"; empty when none was given

// ---- Operations -----------------------------------------------------------
// The file operations are called outside a search, at the game position.

// Saves the game under file_base and file_ext: a PGN record appended, else the .POS script.
void save_game();
// Loads the game named by file_base and file_ext ('name[n]' picks the n-th PGN game).
void load_game();
// Writes the listing of the game to file_base + ".LST".
void list_game();

// Writes the .POS script of the game to the named file (created or replaced).
void save_pos(const char *name);
// Starts a new game and runs the named .POS file (or any file of console commands).
void load_pos(const char *name);
// Appends the PGN record of the game to the named file (created when missing).
void save_pgn(const char *name);
// Starts a new game and plays game number n (1 for the first) of the named PGN file.
void load_pgn(const char *name, int n);
// Writes the listing of the game to the named file, replaying the game from its start.
void write_listing(const char *name);

// Closes a file a writer wrote; when a write or the close failed (a full disk), says so at
// the console (a "telluser" line in protocol mode) and in the log.  False then.
bool close_written_file(FILE *f, const char *name);

// Returns the PGN result of the game in memory: the given game_result when it is a
// termination marker, else the result of a game ended by the rules, else "*".
const char *game_record_result();
// Returns the FEN castling field of CASTLE_* rights ("-" for none).
const char *castling_field(int rights);
// Returns the FEN en-passant field of the set-up at the ply first (its side to move's first
// move): the square a set-up pawn passed, while the set-up allows its capture; "-" otherwise.
const char *passant_field(int first);
