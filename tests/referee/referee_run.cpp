// Runs the built referee as a child process.
#include "tests/referee/referee_run.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Returns the monotonic clock in milliseconds.
static long clock_ms() {
    // The monotonic clock is not moved by changes to the system time, so differences between two
    // readings are sound durations.
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

RefereeRun run_program(const char *program, const std::vector<std::string> &args, const std::string &dir_in,
                       long limit_ms) {
    std::string dir = dir_in.empty() ? make_run_directory() : dir_in;
    std::string out_path = dir + "/referee.out", err_path = dir + "/referee.err";
    // The pointers borrow the caller's strings, which outlive the call. execv needs the null
    // pointer at the end.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    RefereeRun run;
    long start = clock_ms();
    pid_t pid = fork();
    if (pid == 0) {
        // Only the child changes directory. _exit leaves without flushing stdio buffers copied
        // from the parent.
        if (chdir(dir.c_str()) != 0) _exit(126);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        // Reached only when execv fails; the caller sees 127 as the exit status.
        _exit(127);
    }
    int status = 0;
    for (;;) {
        // Polls without blocking, so that the time limit can be checked about every 5 ms.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (clock_ms() - start > limit_ms) {
            kill(pid, SIGTERM);
            // Waits until the terminated child is gone, which also reaps it.
            waitpid(pid, &status, 0);
            break;
        }
        usleep(5000);
    }
    run.elapsed_ms = clock_ms() - start;
    // A child ended by a signal has no exit status and gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = read_file(out_path);
    run.errors = read_file(err_path);
    return run;
}

RefereeRun run_referee(const std::vector<std::string> &args, const std::string &dir, long limit_ms) {
    return run_program(ZORNET_REFEREE_BINARY, args, dir, limit_ms);
}

std::string fake_engine(const std::vector<std::string> &args) {
    std::string command = ZORNET_FAKE_ENGINE;
    // The quotes keep an argument with spaces together: "a b" is appended as 'a b'. Quotes inside
    // an argument are not escaped.
    for (const std::string &a : args)
        command += " '" + a + "'";
    return command;
}
