// Runs the built zornet binary with given arguments and input, through pipes
// or under a pseudo-terminal, and collects what it wrote.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    std::string output; // standard output (with the terminal: everything written to it)
    std::string errors; // standard error (pipes only)
    int status = -1;    // exit status, -1 when the program did not exit normally
};

// Returns a fresh empty directory for one run.
std::string make_run_directory();
// Runs the binary in dir with standard input from the text and standard output to a file.
ProgramRun run_piped(const std::vector<std::string> &args, const std::string &input,
                     const std::string &dir = "");
// Runs the binary on a pseudo-terminal (echo and output processing off), typing the
// input and then the end-of-file character.
ProgramRun run_in_terminal(const std::vector<std::string> &args, const std::string &input);
// Returns the contents of a file, or "" when it cannot be read.
std::string read_file(const std::string &path);
