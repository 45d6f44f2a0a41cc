// Runs the built programs: through pipes, under a pseudo-terminal, or line by line.
#include "tests/process.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// Uses the steady clock, so a change of the system time cannot distort a measured interval.
long ms_since(std::chrono::steady_clock::time_point t) {
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
        .count();
}

// A run that takes longer than this has hung.
constexpr int RUN_TIMEOUT_MS = 20000;

// Builds the argument vector: the binary, then the given arguments.
static std::vector<char *> argument_vector(const char *binary, const std::vector<std::string> &args) {
    // The vector borrows the strings' memory, so binary and args must outlive it up to the execv
    // call.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(binary));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    return argv;
}

// A program ended by a signal, such as abort, has no exit code and gives -1.
static int exit_status(int wait_status) { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }

// Waits for the child, killing it once the time is up.
static int wait_child(pid_t pid) {
    int status = 0;
    // Polls every 10 ms, at most 2000 times, so that a hung child cannot block the test run.
    for (int waited = 0; waited < RUN_TIMEOUT_MS; waited += 10) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return exit_status(status);
        usleep(10000);
    }
    // SIGKILL cannot be caught, so the blocking waitpid that follows returns and also reaps the
    // child.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

ProgramRun run_piped(const std::vector<std::string> &args, const std::string &input, const std::string &dir) {
    return run_program(ZORNET_BINARY, args, input, dir);
}

ProgramRun run_program(const char *binary, const std::vector<std::string> &args, const std::string &input,
                       const std::string &dir_in) {
    // A caller that passes its own directory can prepare files there or look at what the program
    // left behind.
    std::string dir = dir_in.empty() ? make_run_directory() : dir_in;
    std::string in_path = dir + "/stdin.txt", out_path = dir + "/stdout.txt", err_path = dir + "/stderr.txt";
    // The whole input is on disk before the child starts, so input and output of any size cannot
    // deadlock as they could with two pipes.
    FILE *f = fopen(in_path.c_str(), "wb");
    if (f) {
        fwrite(input.data(), 1, input.size(), f);
        fclose(f);
    }
    std::vector<char *> argv = argument_vector(binary, args);
    ProgramRun run;
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(in_path.c_str(), O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The three files are opened before chdir, so a relative dir still names the right place.
        // _exit leaves without flushing stdio buffers copied from the parent, which would write
        // the test's own output twice.
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // execv does not search PATH, and after the chdir a relative binary path would be resolved
        // against dir.
        execv(argv[0], argv.data());
        _exit(127);
    }
    run.status = pid > 0 ? wait_child(pid) : -1;
    // Read only after the child has ended, when the files are complete.
    run.output = read_file(out_path);
    run.errors = read_file(err_path);
    return run;
}

ProgramRun run_in_terminal(const std::vector<std::string> &args, const std::string &input) {
    ProgramRun run;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    // On failure the result keeps its defaults: empty output and status -1.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
    std::string slave_name = ptsname(master);
    // Echo and output processing off before the program starts, so its output comes back as written.
    int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) return run;
    termios mode;
    tcgetattr(slave, &mode);
    // Line mode (ICANON) is left as it is, because the end-of-file character typed below works
    // only in that mode.
    mode.c_lflag &= ~(tcflag_t)(ECHO | ECHONL);
    // Without this the terminal would turn each "\n" written by the program into "\r\n".
    mode.c_oflag &= ~(tcflag_t)OPOST;
    tcsetattr(slave, TCSANOW, &mode);
    std::string dir = make_run_directory();
    std::vector<char *> argv = argument_vector(ZORNET_BINARY, args);
    pid_t pid = fork();
    if (pid == 0) {
        close(master);
        // A new session has no controlling terminal, so on Linux the open that follows makes the
        // pseudo-terminal the controlling one.
        setsid();
        int tty = open(slave_name.c_str(), O_RDWR);
        if (tty < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(tty, 0);
        dup2(tty, 1);
        int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held the slave open, reading the master would not fail at the program's
    // exit and the loop below would run to its timeout.
    close(slave);
    // Character 4 signals end of file only at the start of a line, so the input should end with a
    // newline.
    std::string typed = input + "\x04";
    if (write(master, typed.data(), typed.size()) < 0) typed.clear();
    char buffer[4096];
    // Only silent polls count, 100 ms each and added up over the run; time spent receiving output
    // is free.
    for (int waited = 0; waited < RUN_TIMEOUT_MS;) {
        pollfd p = {master, POLLIN, 0};
        int r = poll(&p, 1, 100);
        if (r == 0) {
            waited += 100;
            continue;
        }
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break; // EIO once the program has closed the terminal
        run.output.append(buffer, (size_t)n);
    }
    close(master);
    run.status = pid > 0 ? wait_child(pid) : -1;
    return run;
}

bool start_process(EngineProcess &e, const std::vector<std::string> &args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    e.dir = make_run_directory();
    std::vector<char *> argv = argument_vector(ZORNET_BINARY, args);
    e.pid = fork();
    if (e.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // If the child kept the write end of its own input pipe, it would not see end of file when
        // the parent closes its end.
        close(in[1]);
        close(out[0]);
        if (chdir(e.dir.c_str()) != 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    // With the parent's copy of the write end closed, read returns 0 once the engine has gone.
    close(out[1]);
    e.to_engine = in[1];
    e.from_engine = out[0];
    // Writing to an engine that has died now returns an error instead of killing the test program.
    // The setting holds for the whole process from here on.
    signal(SIGPIPE, SIG_IGN);
    return e.pid > 0;
}

void send_line(EngineProcess &e, const std::string &line) {
    std::string text = line + "\n";
    ssize_t n = write(e.to_engine, text.data(), text.size());
    (void)n;
}

bool read_line(EngineProcess &e, std::string &line, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Buffered text comes first, so a line already received is returned even when the time is
        // up. With "a\nb\nc" pending, the call returns "a" and leaves "b\nc".
        size_t nl = e.pending.find('\n');
        if (nl != std::string::npos) {
            line = e.pending.substr(0, nl);
            e.pending.erase(0, nl + 1);
            return true;
        }
        int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                       deadline - std::chrono::steady_clock::now())
                       .count();
        // This also keeps a negative timeout from poll, which would wait without limit.
        if (left <= 0) return false;
        struct pollfd p = {e.from_engine, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(e.from_engine, buffer, sizeof buffer);
        // At end of output an unfinished last line stays in pending and is not returned.
        if (n <= 0) return false;
        e.pending.append(buffer, (size_t)n);
    }
}

bool read_until(EngineProcess &e, const std::string &prefix, std::string &line, int timeout_ms,
                std::vector<std::string> *skipped) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                       deadline - std::chrono::steady_clock::now())
                       .count();
        // Each line gets only what is left of the total time, at least 1 ms. On failure, line may
        // hold the last line that did not match.
        if (!read_line(e, line, left > 0 ? left : 1)) return false;
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
        if (skipped) skipped->push_back(line);
    }
    return false;
}

int stop_process(EngineProcess &e) {
    send_line(e, "ex");
    return end_input_and_wait(e, 5000);
}

int end_input_and_wait(EngineProcess &e, int timeout_ms) {
    // Closing the pipe gives the engine end of file on its input. Its output end stays open until
    // it has gone, so its last writes do not fail.
    close(e.to_engine);
    int status = 0;
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        if (waitpid(e.pid, &status, WNOHANG) == e.pid) {
            close(e.from_engine);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        usleep(10000);
    }
    kill(e.pid, SIGKILL);
    waitpid(e.pid, &status, 0);
    close(e.from_engine);
    return -1;
}
