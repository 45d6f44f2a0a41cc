// Start-up and the game loop.
//
// Each pass of the loop acts on one code (a move slot or a command code),
// ends the turn in a fixed order, and takes the next code from the search
// when the engine is to move, else from the input.
#pragma once

// ---- Constants ------------------------------------------------------------
constexpr long DEFAULT_HASH_SIZE = 128;      // megabytes
constexpr int COMMAND_FILE_LINE = 98;        // a command-file line: at most 97 characters
constexpr int RESIGN_MATED = -28673;         // option r alone: resign only when mated
constexpr int RESIGN_PAWN_LIMIT = 40;        // larger option r values are hundredths of a pawn
constexpr long RESIGN_NUMBER_CAP = 10000000; // larger values change nothing more

// ---- Globals --------------------------------------------------------------
extern long command_hash_size; // the hash size from the command line
extern bool no_book;           // option b

// ---- Operations -----------------------------------------------------------
// Reads the command line into the settings, opening the log and the command file.
void read_command_line(int argc, char **argv);
// Reads the command line, prints the start-up output, initialises and sizes the table; returns 1.
int start_up(int argc, char **argv);
// Runs the one-time set-up: the settings for the program name, start_position, no table, the clocks.
void initialise(const char *name);
// Returns the next code from the opponent's side: the command file, pondering or a line.
int read_input();
// Acts on one code for the game: a move slot of the ply-0 list or a command code of the loop.
void act_on(int code);
// Brings the bookkeeping up to date for the new turn (sides, activity, stage, opening class,
// clocks, legal list, game state, board snapshot); returns the first legal slot or 0.
int end_turn();
// Starts up and runs the game loop until the program ends.
int main_loop(int argc, char **argv);
