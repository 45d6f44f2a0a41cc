// Runs the built referee (or a tool built on it) as a child process for the tests.
#pragma once

#include <string>
#include <vector>

#include "tests/test_files.h"

struct RefereeRun {
    std::string output; // standard output
    std::string errors; // standard error
    int status = -1;    // exit status, -1 when it did not exit normally
    long elapsed_ms = 0;
};

// A referee run that takes longer than this has hung (every test bounds its match far below).
constexpr long RUN_LIMIT_MS = 110000;

// Runs the program with the arguments in a fresh directory (or dir) and collects what it wrote; a run
// longer than limit_ms is killed.
RefereeRun run_program(const char *program, const std::vector<std::string> &args, const std::string &dir = "",
                       long limit_ms = RUN_LIMIT_MS);
// Runs zornet-referee as run_program does.
RefereeRun run_referee(const std::vector<std::string> &args, const std::string &dir = "",
                       long limit_ms = RUN_LIMIT_MS);
// Returns the command line of the fake engine with its arguments, each quoted.
std::string fake_engine(const std::vector<std::string> &args);
