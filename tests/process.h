// Runs the built programs for the tests: zornet or a tool with given arguments
// and input, through pipes or under a pseudo-terminal, collecting what it wrote;
// or a zornet kept running, talked to line by line.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/test_files.h"

// What a bound on the running engine's answer time allows on top in a sanitizer build: it
// searches over ten times slower and so looks at its input as many times more seldom; on a
// loaded machine an answer that the Release build gives within tens of milliseconds can take
// near a second there.
#ifdef ZORNET_SANITIZED
constexpr long ANSWER_SLACK_MS = 1500;
#else
constexpr long ANSWER_SLACK_MS = 0;
#endif

// Milliseconds since a moment.
long ms_since(std::chrono::steady_clock::time_point t);

struct ProgramRun {
    std::string output; // standard output (with the terminal: everything written to it)
    std::string errors; // standard error (pipes only)
    int status = -1;    // exit status, -1 when the program did not exit normally
};

// Runs zornet in dir with standard input from the text and standard output to a file.
ProgramRun run_piped(const std::vector<std::string> &args, const std::string &input,
                     const std::string &dir = "");
// Runs a binary the same way (zornet-perft, for one).
ProgramRun run_program(const char *binary, const std::vector<std::string> &args, const std::string &input,
                       const std::string &dir = "");
// Runs the binary on a pseudo-terminal (echo and output processing off), typing the
// input and then the end-of-file character.
ProgramRun run_in_terminal(const std::vector<std::string> &args, const std::string &input);

// A running zornet with its standard input and output on pipes.
struct EngineProcess {
    int pid = -1;
    int to_engine = -1, from_engine = -1;
    std::string pending, dir;
};

// Starts zornet in a fresh directory with the arguments; false when it could not start.
bool start_process(EngineProcess &e, const std::vector<std::string> &args);
// Sends one line (the line end is added).
void send_line(EngineProcess &e, const std::string &line);
// Reads one output line; false when none came within the time or the output ended.
bool read_line(EngineProcess &e, std::string &line, int timeout_ms);
// Reads lines until one starts with the prefix, within the time; the lines read before it
// go to skipped.  False when none came.
bool read_until(EngineProcess &e, const std::string &prefix, std::string &line, int timeout_ms,
                std::vector<std::string> *skipped = nullptr);
// Ends the process: EX, then a kill if it does not leave; returns its exit status (-1 on a crash).
int stop_process(EngineProcess &e);
// Closes the engine's standard input and waits at most the time for it to exit; returns
// its exit status (-1 on a crash, or when it had to be killed).
int end_input_and_wait(EngineProcess &e, int timeout_ms);
