// Runs the built referee as a child process for the referee's tests.
#pragma once

#include <string>
#include <vector>

struct RefereeRun {
    std::string output; // standard output
    std::string errors; // standard error
    int status = -1;    // exit status, -1 when it did not exit normally
    long elapsed_ms = 0;
};

// A referee run that takes longer than this has hung (every test bounds its match far below).
constexpr long RUN_LIMIT_MS = 110000;

// Runs zornet-referee with the arguments in a fresh directory and collects what it wrote; a run
// longer than limit_ms is killed.
RefereeRun run_referee(const std::vector<std::string> &args, const std::string &dir = "",
                       long limit_ms = RUN_LIMIT_MS);
// Returns a fresh empty directory.
std::string fresh_directory();
// Returns the contents of a file, or "" when it cannot be read.
std::string file_text(const std::string &path);
// Returns the command line of the fake engine with its arguments, each quoted.
std::string fake_engine(const std::vector<std::string> &args);
// Returns the path of an installed program (on PATH or in /usr/games), or "".
std::string installed_program(const std::string &name);
