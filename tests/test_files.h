// Files and programs the tests use: run directories, file contents, installed peers.
#pragma once

#include <string>

// Returns a fresh empty directory for one run; all of a test process's run directories
// go when it exits (ZORNET_KEEP_RUNS set keeps them).
std::string make_run_directory();
// Returns the contents of a file, or "" when it cannot be read.
std::string read_file(const std::string &path);
// Returns the path of an installed program (on PATH or in /usr/games), or "".
std::string installed_program(const std::string &name);
