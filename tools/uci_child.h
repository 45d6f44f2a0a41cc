// A UCI engine run as a child process over two pipes, for the book generator.
//
// Every read waits at most a given time, so a child that hangs or dies ends
// the generator's run with a message instead of blocking it.  The generator
// alone uses this: the engine never starts another program.
#pragma once

#include <sys/types.h>

#include <string>

// ---- Constants ------------------------------------------------------------
constexpr int UCI_BUFFER_SIZE = 1 << 16;
constexpr int UCI_HANDSHAKE_MS = 30000; // "uciok" and "readyok"
constexpr int UCI_SEARCH_MS = 300000;   // one fixed-depth search
constexpr int UCI_QUIT_MS = 5000;

// ---- Records --------------------------------------------------------------
struct UciChild {
    pid_t pid;
    int to_child;   // the child's standard input
    int from_child; // the child's standard output
    char buffer[UCI_BUFFER_SIZE];
    int length;        // bytes waiting in buffer
    std::string name;  // from "id name"
    std::string error; // what went wrong, for the message
};

// A finished search: the last exact score line and the move chosen.
struct UciResult {
    int depth;
    std::string score; // "cp N" or "mate N"
    std::string best_move;
};

// ---- Operations -----------------------------------------------------------
// Starts the engine at path, checks "uciok", sets one thread and the hash size, checks "readyok".
bool uci_start(UciChild &child, const char *path, int hash_mb);
// Sends one line (the newline is added); false when the child is gone.
bool uci_send(UciChild &child, const std::string &line);
// Reads one line within timeout_ms; false on time-out, end of output or error.
bool uci_read_line(UciChild &child, std::string &line, int timeout_ms);
// Clears the engine's tables and waits for "readyok", so each search starts alike.
bool uci_new_search(UciChild &child);
// Searches fen to depth, over all moves or over the one move given; false on failure.
bool uci_search(UciChild &child, const std::string &fen, int depth, const std::string &move,
                UciResult &result);
// Asks the engine to quit, waits a bounded time, and kills it if it stays.
void uci_stop(UciChild &child);
