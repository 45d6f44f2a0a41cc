// Files and programs the tests use: run directories, file contents, installed peers.
#include "tests/test_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

std::string read_file(const std::string &path) {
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

// Every run directory of this test process lives under one base, removed when the process
// exits (set ZORNET_KEEP_RUNS to keep it for a look after a failure).
static std::string run_base;
static pid_t run_base_owner = 0;

static void remove_run_base() {
    // A forked child that exits normally runs this too: only the process that made it removes it.
    if (!run_base.empty() && getpid() == run_base_owner && !getenv("ZORNET_KEEP_RUNS")) {
        std::error_code ignored;
        std::filesystem::remove_all(run_base, ignored);
    }
}

std::string make_run_directory() {
    if (run_base.empty()) {
        char pattern[] = "/tmp/zornet_tests_XXXXXX";
        const char *base = mkdtemp(pattern);
        if (!base) return "/tmp";
        run_base = base;
        run_base_owner = getpid();
        atexit(remove_run_base);
    }
    std::string pattern = run_base + "/run_XXXXXX";
    const char *dir = mkdtemp(&pattern[0]);
    return dir ? dir : run_base;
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
