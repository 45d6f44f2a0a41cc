// The command line: option figures and the protocol switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/commands.h"
#include "frontend/main_loop.h"

namespace {

// Reads a command line of the given arguments after the program name.
void read_line(std::vector<std::string> args) {
    // The pointers refer to name and to the by-value args, so they are valid only until this
    // helper returns.
    std::vector<char *> argv;
    std::string name = "zornet";
    argv.push_back(&name[0]);
    for (std::string &a : args)
        argv.push_back(&a[0]);
    read_command_line((int)argv.size(), argv.data());
}

} // namespace

TEST(FrontendOptions, ResignThresholds) {
    // A figure up to 40 counts pawns of 256 units, so 3 gives -768; from 41 on it counts
    // hundredths, so 41 gives 41 * 256 / 100 = 104, negated. The sign is dropped, and huge figures
    // stop at 10000000 hundredths, which is -25600000.
    const struct {
        const char *option;
        int threshold;
    } cases[] = {{"-r", -28673},
                 {"-r0", -28673},
                 {"-r40", -10240},
                 {"-r41", -104},
                 {"-r3", -768},
                 {"-r300", -768},
                 {"/R1", -256},
                 {"-r-2", -512},
                 {"-rx", -28673},
                 {"-r99999999999999999999", -25600000},
                 {"-r-99999999999999999999", -25600000},
                 {"-r-20000000", -25600000}};
    for (const auto &c : cases) {
        // Reset for each row, or -r300 could pass on the -768 left by -r3.
        resign_threshold = NEVER_RESIGN;
        read_line({c.option});
        EXPECT_EQ(resign_threshold, c.threshold) << c.option;
    }
    resign_threshold = NEVER_RESIGN;
}

TEST(FrontendOptions, HashSizeBookNameSaveAndProtocol) {
    // Each command line starts from the default size of 128 megabytes.
    const struct {
        const char *option;
        long size;
    } sizes[] = {
        {"-h", 128},
        {"-hx", 128},
        {"-H16", 16},
        {"/h+16", 16},
        {"-h0", 0}, // 0: no table
        {"-h99999999999999999999", 128},
    };
    // Nothing is reset between rows: the last one expects 128 straight after -h0 left 0. A figure
    // too large to read gives the default here, not a limit.
    for (const auto &s : sizes) {
        read_line({s.option});
        EXPECT_EQ(command_hash_size, s.size) << s.option;
    }
    read_line({"-h5000000", "-b"});
    EXPECT_EQ(command_hash_size, 5000000);
    EXPECT_TRUE(no_book);
    read_line({"-nTest Engine", "-s", "-q", "-", "stray"});
    EXPECT_STREQ(engine_name, "Test Engine");
    EXPECT_TRUE(save_on_quit);
    EXPECT_FALSE(protocol_mode);
    // An overlong name is cut, keeping one byte for the terminating zero.
    read_line({"-n" + std::string(200, 'n')});
    EXPECT_EQ(std::string(engine_name), std::string(NAME_SIZE - 1, 'n'));
    for (const char *word : {"XBOARD", "xboard", "WinBoard"}) {
        // Cleared each time, so that every spelling must set it itself.
        protocol_mode = false;
        read_line({word});
        EXPECT_TRUE(protocol_mode) << word;
    }
    // These globals outlive the test, so they are put back for whatever runs next in the process.
    protocol_mode = false;
    save_on_quit = false;
    no_book = false;
    read_line({"-c/nonexistent/file"});
    EXPECT_EQ(input_file, nullptr);
    snprintf(engine_name, sizeof engine_name, "ZORNET 2016");
}
