// The calls that go up a floor.
//
// Every include points down the floors (common, position, eval, search, book,
// notation, frontend); the few places where the design needs a lower floor to
// call a higher one are declared here, and only here, so that each call loop
// is written down once.  Each operation is defined by the floor named above it.
#pragma once

struct MoveRecord;

// ---- Defined in frontend/input.cpp ----------------------------------------
// Returns a code from the input or 0 (mode > 0: clear the pending code; 0: read one
// waiting line; < 0: only hand over a pending code).  The searches call it from their
// nodes, since a line typed during a search must be able to end that search.
int poll_input(int mode);

// ---- Defined in frontend/console_commands.cpp -----------------------------
// Splits a writable line into word and argument and executes it; 0 for nothing or
// CMD_DONE.  The .POS loader runs its lines through the console reader, since a .POS
// file is a script of console commands.
int parse_command(char *line);

// ---- Defined in frontend/output.cpp ---------------------------------------
// Shows the status message of a game state code (255: the last one again); returns
// the last status.  think calls it around the engine's move, which the front end shows.
int show_status(int code);
// Announces the engine's move in slot (console or protocol form).  think announces the
// move it chose, and redo_move a replayed move when asked to.
void show_engine_move(int slot, int bell);
// Prints a thinking line (depth, place in the root list, score).  The search driver
// reports its progress as it goes, while the front end owns every printed line.
void show_thinking(int depth, int number, int score);
// Tells the front end which root move (its place in the root list) the iteration of depth
// searches now; a GUI that shows it gets it now and then.
void show_root_move(int depth, int number, const MoveRecord *move);

// ---- Defined in eval/stage.cpp --------------------------------------------
// Sets the stage weights and ending_code from the material on the board.  The game refresh
// (position/game.cpp) measures the stage of every new game position.
void compute_game_stage();

// ---- Defined in frontend/lines_output.cpp ---------------------------------
// Prints the best lines of a complete iteration when the search keeps several, one
// thinking line per line, best first.  The driver keeps them; the front end prints them.
void show_lines();

// ---- Defined in book/book.cpp ---------------------------------------------
// Sets the opening class of the game position from the book.  The game refresh asks it after
// every move, since the class follows the game through the book.
void book_class();
// Puts the book moves of the position into the current ply's list; their number.  The
// generator asks the book first, since a book position's list is the book's moves.
int book_moves();

// ---- Defined in notation/notation.cpp -------------------------------------
// Returns the two-character text of a playing square.  The evaluation set-up and the
// search statistics name squares in their log lines, and square names are notation's.
const char *square_text(int sq);
// Writes "e2-e4" for two squares into text (at least 6 bytes) and returns it.  The search
// statistics and the history overflow note name square pairs in the log.
char *square_pair_text(int from, int to, char *text);

// ---- Defined in search/clock.cpp ------------------------------------------
// Tells the search that the position was rebuilt: the running clock stops and the
// easy-move depth starts afresh.  new_position calls it, since both belong to the search.
void position_rebuilt();
