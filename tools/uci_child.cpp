// The UCI child: fork and exec with pipes, bounded line reads.
#include "tools/uci_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

// Returns the milliseconds of a steady clock, for deadlines.
static long long now_ms() {
    using namespace std::chrono;
    // A steady clock never jumps when the system time is set, so a deadline made from it can
    // neither pass early nor recede.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Reads lines until one begins with word; false when none comes within timeout_ms.
static bool wait_for(UciChild &child, const char *word, int timeout_ms) {
    // The deadline covers the whole wait, not each line: an engine that keeps printing other lines
    // cannot stretch it.
    long long deadline = now_ms() + timeout_ms;
    std::string line;
    size_t n = strlen(word);
    for (;;) {
        long long left = deadline - now_ms();
        if (left <= 0 || !uci_read_line(child, line, (int)left)) {
            // A reason already left by uci_read_line, such as the engine having ended, is kept
            // over this general one.
            if (child.error.empty()) child.error = std::string("no \"") + word + "\" in time";
            return false;
        }
        // The name arrives among the lines before "uciok", so it is picked up in passing; all
        // other lines are dropped.
        if (line.compare(0, 8, "id name ") == 0) child.name = line.substr(8);
        // The word must end the line or be followed by a space, so "readyok" matches but
        // "readyokay" does not.
        if (line.compare(0, n, word) == 0 && (line.size() == n || line[n] == ' ')) return true;
    }
}

bool uci_start(UciChild &child, const char *path, int hash_mb) {
    // Until the fork succeeds pid stays -1, which makes uci_stop return at once after an early
    // failure.
    child.pid = -1;
    child.to_child = child.from_child = -1;
    child.length = 0;
    child.error.clear();
    int in[2], out[2];
    // Close-on-exec keeps every other child's pipes out of this one.
    if (pipe2(in, O_CLOEXEC) != 0) {
        child.error = strerror(errno);
        return false;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        child.error = strerror(errno);
        close(in[0]);
        close(in[1]);
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        child.error = strerror(errno);
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        return false;
    }
    if (pid == 0) {
        // The child: the pipes become its standard input and output.
        dup2(in[0], 0);
        // dup2 leaves the copies on 0 and 1 without the close-on-exec flag, so they survive execl
        // while the original pipe ends close.
        dup2(out[1], 1);
        execl(path, path, (char *)nullptr);
        // Reached only when execl fails. _exit skips the exit handlers and does not flush stdio
        // buffers copied from the parent.
        _exit(127);
    }
    close(in[0]);
    // The parent must drop its copy of the write end: while it is open, read would never report
    // end of file after the child dies.
    close(out[1]);
    child.pid = pid;
    child.to_child = in[1];
    child.from_child = out[0];
    // From here on a failure leaves the process and both pipes in place, and uci_stop is what
    // releases them.
    if (!uci_send(child, "uci") || !wait_for(child, "uciok", UCI_HANDSHAKE_MS)) return false;
    // One thread and a fixed table: the same position gives the same search.
    if (!uci_send(child, "setoption name Threads value 1")) return false;
    if (!uci_send(child, "setoption name Hash value " + std::to_string(hash_mb))) return false;
    return uci_send(child, "isready") && wait_for(child, "readyok", UCI_HANDSHAKE_MS);
}

bool uci_send(UciChild &child, const std::string &line) {
    std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        // A pipe may take only part of the text, so the loop goes on from the first unsent byte.
        ssize_t n = write(child.to_child, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            child.error = "the engine does not read its input";
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

bool uci_read_line(UciChild &child, std::string &line, int timeout_ms) {
    long long deadline = now_ms() + timeout_ms;
    for (;;) {
        // A whole line in the buffer?
        char *end = (char *)memchr(child.buffer, '\n', child.length);
        if (end) {
            int n = (int)(end - child.buffer);
            line.assign(child.buffer, n);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Bytes after the newline move to the front for the next call. With "uciok\r\nid"
            // waiting (9 bytes), n is 6, the line becomes "uciok" and 2 bytes stay.
            memmove(child.buffer, end + 1, child.length - n - 1);
            child.length -= n + 1;
            return true;
        }
        // Without this check a full buffer would make read ask for 0 bytes, and its 0 would pass
        // for the end of output.
        if (child.length == UCI_BUFFER_SIZE) {
            child.error = "an output line longer than the buffer";
            return false;
        }
        long long left = deadline - now_ms();
        if (left <= 0) {
            child.error = "no answer in time";
            return false;
        }
        pollfd p = {child.from_child, POLLIN, 0};
        int r = poll(&p, 1, (int)left);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue; // the deadline check above ends the wait
        ssize_t n = read(child.from_child, child.buffer + child.length, UCI_BUFFER_SIZE - child.length);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the child closed its output; an unfinished last line is not handed out.
        if (n <= 0) {
            child.error = "the engine ended";
            return false;
        }
        child.length += (int)n;
    }
}

bool uci_new_search(UciChild &child) {
    return uci_send(child, "ucinewgame") && uci_send(child, "isready") &&
           wait_for(child, "readyok", UCI_HANDSHAKE_MS);
}

// Returns the word after the first occurrence of key in an info line, or "".
static std::string word_after(const std::string &line, const char *key) {
    // The spaces on both sides keep "depth" from matching inside "seldepth": " depth 12 seldepth
    // 18" gives "12".
    std::string pattern = std::string(" ") + key + " ";
    size_t at = line.find(pattern);
    if (at == std::string::npos) return "";
    size_t start = at + pattern.size(), stop = line.find(' ', start);
    return line.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
}

bool uci_search(UciChild &child, const std::string &fen, int depth, const std::string &move,
                UciResult &result) {
    result = UciResult{0, "", ""};
    // Waiting for "readyok" before sending the position means the engine has finished clearing up
    // before the search's time starts to count.
    if (!uci_new_search(child)) return false;
    if (!uci_send(child, "position fen " + fen)) return false;
    std::string go = "go depth " + std::to_string(depth);
    if (!move.empty()) go += " searchmoves " + move;
    if (!uci_send(child, go)) return false;
    // One deadline bounds the whole search, however many info lines come in between.
    long long deadline = now_ms() + UCI_SEARCH_MS;
    std::string line;
    for (;;) {
        long long left = deadline - now_ms();
        if (left <= 0 || !uci_read_line(child, line, (int)left)) {
            if (child.error.empty()) child.error = "the search did not end in time";
            return false;
        }
        // Reading on to "bestmove" also uses up this search's output, so the next search does not
        // meet old info lines.
        if (line.compare(0, 9, "bestmove ") == 0) {
            size_t end = line.find(' ', 9); // "bestmove e2e4 ponder e7e5"
            result.best_move = line.substr(9, end == std::string::npos ? std::string::npos : end - 9);
            break;
        }
        if (line.compare(0, 5, "info ") != 0 || line.find(" score ") == std::string::npos) continue;
        // Bounds come from a failed window: only exact scores count.
        if (line.find(" lowerbound") != std::string::npos || line.find(" upperbound") != std::string::npos)
            continue;
        std::string d = word_after(line, "depth"), kind = word_after(line, "score");
        // The kind becomes part of the key: in "score cp 31" the first lookup gives "cp", and the
        // second, for "score cp", gives "31".
        std::string value = word_after(line, ("score " + kind).c_str());
        if (d.empty() || (kind != "cp" && kind != "mate") || value.empty()) continue;
        // Each exact line overwrites the one before, so the deepest iteration reported last is
        // what remains.
        result.depth = atoi(d.c_str());
        result.score = kind + " " + value;
    }
    // A search that ended short of the depth counts as failed, so results stay comparable. A
    // position whose only score is "depth 0 score mate 0" therefore fails for a depth of 1 or
    // more.
    if (result.score.empty() || result.depth < depth) {
        child.error = "no exact score at depth " + std::to_string(depth) + " for " + fen +
                      (move.empty() ? "" : " " + move);
        return false;
    }
    return true;
}

void uci_stop(UciChild &child) {
    // Besides making a second call harmless, this keeps -1 away from kill and waitpid, where it
    // stands for many processes instead of one.
    if (child.pid <= 0) return;
    // The result is ignored: an engine that does not take the command is still ended by the
    // deadline below.
    uci_send(child, "quit");
    close(child.to_child);
    close(child.from_child);
    long long deadline = now_ms() + UCI_QUIT_MS;
    int status = 0;
    // WNOHANG gives 0 while the child runs; its pid, once it has been reaped, or -1 on an error
    // ends the loop.
    while (waitpid(child.pid, &status, WNOHANG) == 0) {
        if (now_ms() >= deadline) {
            kill(child.pid, SIGKILL);
            // SIGKILL cannot be caught, so this wait may block; it collects the exit status and
            // leaves no zombie.
            waitpid(child.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    child.pid = -1;
}
