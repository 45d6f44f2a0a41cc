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

std::string file_text(const std::string &path) {
    std::string text;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    fclose(f);
    return text;
}

std::string fresh_directory() {
    char pattern[] = "/tmp/zornet_referee_XXXXXX";
    const char *dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

// Returns the monotonic clock in milliseconds.
static long clock_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

RefereeRun run_referee(const std::vector<std::string> &args, const std::string &dir_in, long limit_ms) {
    std::string dir = dir_in.empty() ? fresh_directory() : dir_in;
    std::string out_path = dir + "/referee.out", err_path = dir + "/referee.err";
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(ZORNET_REFEREE_BINARY));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    RefereeRun run;
    long start = clock_ms();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (clock_ms() - start > limit_ms) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(5000);
    }
    run.elapsed_ms = clock_ms() - start;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = file_text(out_path);
    run.errors = file_text(err_path);
    return run;
}

std::string fake_engine(const std::vector<std::string> &args) {
    std::string command = ZORNET_FAKE_ENGINE;
    for (const std::string &a : args)
        command += " '" + a + "'";
    return command;
}

std::string installed_program(const std::string &name) {
    std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    path += ":/usr/games";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string candidate = path.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}
