// tools/check_readme_commands.sh on small README fixtures beside a made-up build tree: the
// commands that run a built program must name an executable of the README's own build.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/process.h"
#include "tests/test_files.h"

namespace {

const std::string CHECK_SCRIPT = std::string(ZORNET_TESTDATA) + "/../../tools/check_readme_commands.sh";

// Writes a file, executable when asked.
void write_file(const std::string &path, const std::string &text, bool executable) {
    std::ofstream(path) << text;
    if (executable) chmod(path.c_str(), 0755);
}

// Makes a clone's top with a build tree build/r (holding the program zornet and a plain file),
// and a second build tree nested in it.
std::string made_up_clone() {
    std::string root = make_run_directory();
    mkdir((root + "/build").c_str(), 0755);
    mkdir((root + "/build/r").c_str(), 0755);
    mkdir((root + "/build/r/inner").c_str(), 0755);
    write_file(root + "/build/r/CMakeCache.txt", "", false);
    write_file(root + "/build/r/inner/CMakeCache.txt", "", false);
    write_file(root + "/build/r/zornet", "#!/bin/sh\n", true);
    write_file(root + "/build/r/inner/zornet", "#!/bin/sh\n", true);
    write_file(root + "/build/r/notes.txt", "", false);
    return root;
}

ProgramRun check(const std::string &root, const std::string &readme) {
    write_file(root + "/README.md", readme, false);
    return run_program("/bin/bash", {CHECK_SCRIPT, root + "/README.md", root}, "");
}

} // namespace

TEST(ReadmeCheck, CommandsMustNameProgramsOfTheReadmesBuild) {
    std::string root = made_up_clone();
    const std::string build = "Build:\n\n    cmake -S . -B build/r && cmake --build build/r\n\n";
    const struct {
        const char *command;
        const char *complaint; // the start of the line that refuses it ("" when it passes)
    } cases[] = {
        {"./build/r/zornet --help", ""},
        {"(cd sub && time build/r/zornet -b)", ""},
        {"xvfb-run -a xboard -fcp \"$PWD/build/r/zornet xboard\"", ""},
        {"echo build/zornet", ""}, // not run: the command starts with echo
        {"build/zornet xboard", "NOT IN build/r/: build/zornet"},
        {"build/r/missing", "NOT MADE BY THE BUILD: build/r/missing"},
        {"build/r/notes.txt", "NOT MADE BY THE BUILD: build/r/notes.txt"},
        {"printf 'ex\\n' | ./build/r/missing", "NOT MADE BY THE BUILD: build/r/missing"},
        {"xvfb-run -a xclock", "NAMES NO PROGRAM OF THE BUILD"},
        {"xvfb-run -a xboard -fcp \"$PWD/build/r/zornet xboard\" \\\n        -scp "
         "\"$PWD/build/r/inner/zornet\"",
         "IN ANOTHER BUILD TREE (build/r/inner)"},
    };
    for (const auto &c : cases) {
        // Indented and fenced blocks alike.
        for (bool fenced : {false, true}) {
            std::string command = c.command;
            if (!fenced) {
                for (size_t at = command.find('\n'); at != std::string::npos; at = command.find('\n', at + 1))
                    command.insert(at + 1, "    ");
                command = "    " + command;
            }
            std::string block = fenced ? "```\n$ " + command + "\n```\n" : command + "\n";
            ProgramRun run = check(root, build + "Run:\n\n" + block);
            if (*c.complaint) {
                EXPECT_EQ(run.status, 1) << c.command;
                EXPECT_NE(run.output.find(std::string("\n") + c.complaint), std::string::npos)
                    << c.command << ":\n"
                    << run.output;
            } else {
                EXPECT_EQ(run.status, 0) << c.command << ":\n" << run.output;
            }
        }
    }
    // Without a build command, or before the build, nothing can be checked.
    EXPECT_EQ(check(root, "Run:\n\n    build/r/zornet\n").status, 2);
    EXPECT_EQ(check(root, "    cmake -S . -B build/other\n\n    build/other/zornet\n").status, 2);
}
