// Vetting: the cache file, the work list, and one thread per engine process.
#include "tools/book_vetting.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "tools/uci_child.h"

// ---- The cache ------------------------------------------------------------
// One row per search, tab-separated: FEN, move ("best" for the search over all
// moves), depth, score, and for "best" rows the move the engine chose.
static const char *const CACHE_HEADER =
    "# zornet-bookgen vetting cache: fen, move (\"best\": all moves), depth, score, best move\n";
constexpr const char *BEST_ROW = "best";

struct CacheRow {
    std::string score;
    std::string best_move;
};

static std::map<std::string, CacheRow> cache; // by fen \t move \t depth
static std::mutex cache_lock;                 // guards new_rows, append_file, failure
static std::vector<std::pair<std::string, CacheRow>> new_rows;
static FILE *append_file = nullptr;
static std::atomic<size_t> next_job{0};
static std::atomic<bool> failed{false};
static std::string failure;

// Returns the cache key of one search.
static std::string cache_key(const std::string &fen, const std::string &move, int depth) {
    return fen + "\t" + move + "\t" + std::to_string(depth);
}

// Splits a line at its tabs.
static std::vector<std::string> split_tabs(const std::string &line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Reads the cache rows of path into the cache; a missing file is an empty cache.
static void read_cache(const char *path) {
    FILE *f = fopen(path, "r");
    if (!f) return;
    char buffer[1024];
    while (fgets(buffer, sizeof buffer, f)) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> w = split_tabs(line);
        if (w.size() < 4 || score_value(w[3]) == INT_MIN) continue; // not a row this tool wrote
        cache[cache_key(w[0], w[1], atoi(w[2].c_str()))] = CacheRow{w[3], w.size() > 4 ? w[4] : ""};
    }
    fclose(f);
}

// Rewrites the cache file sorted, so that the same results give the same file.
static bool write_cache(const char *path) {
    std::string temp = std::string(path) + ".tmp";
    FILE *f = fopen(temp.c_str(), "w");
    if (!f) return false;
    fputs(CACHE_HEADER, f);
    for (const auto &row : cache) {
        fprintf(f, "%s\t%s", row.first.c_str(), row.second.score.c_str());
        if (!row.second.best_move.empty()) fprintf(f, "\t%s", row.second.best_move.c_str());
        fputc('\n', f);
    }
    bool ok = fclose(f) == 0;
    return ok && rename(temp.c_str(), path) == 0;
}

// Keeps a new result, and appends it to the cache file at once so an interrupted run keeps it.
static void record(const std::string &key, const CacheRow &row) {
    std::lock_guard<std::mutex> hold(cache_lock);
    new_rows.push_back({key, row});
    if (append_file) {
        fprintf(append_file, "%s\t%s", key.c_str(), row.score.c_str());
        if (!row.best_move.empty()) fprintf(append_file, "\t%s", row.best_move.c_str());
        fputc('\n', append_file);
        fflush(append_file);
    }
}

// Notes the first failure; the other workers stop after their current search.
static void fail(const std::string &message) {
    std::lock_guard<std::mutex> hold(cache_lock);
    if (!failed) failure = message;
    failed = true;
}

// ---- The searches ---------------------------------------------------------
// Tells whether the position still needs a search the cache does not hold.
static bool needs_search(const VetPosition &p, int depth) {
    auto best = cache.find(cache_key(p.fen, BEST_ROW, depth));
    if (best == cache.end()) return true;
    for (const std::string &m : p.moves)
        if (m != best->second.best_move && !cache.count(cache_key(p.fen, m, depth))) return true;
    return false;
}

// Runs the searches of one position that the cache lacks; false on failure.
static bool search_position(UciChild &child, const VetPosition &p, int depth) {
    std::string best_move;
    auto best = cache.find(cache_key(p.fen, BEST_ROW, depth));
    if (best != cache.end()) {
        best_move = best->second.best_move;
    } else {
        UciResult r;
        if (!uci_search(child, p.fen, depth, "", r)) return false;
        best_move = r.best_move;
        record(cache_key(p.fen, BEST_ROW, depth), CacheRow{r.score, r.best_move});
    }
    for (const std::string &m : p.moves) {
        if (m == best_move || cache.count(cache_key(p.fen, m, depth))) continue;
        UciResult r;
        if (!uci_search(child, p.fen, depth, m, r)) return false;
        // An engine that ignored searchmoves would score the wrong move.
        if (r.best_move != m) {
            child.error = "searchmoves " + m + " answered " + r.best_move + " in " + p.fen;
            return false;
        }
        record(cache_key(p.fen, m, depth), CacheRow{r.score, ""});
    }
    return true;
}

// Takes positions from the work list until it is empty or a search failed.
static void work(UciChild *child, const std::vector<const VetPosition *> *jobs, int depth) {
    for (;;) {
        if (failed) return;
        size_t j = next_job++;
        if (j >= jobs->size()) return;
        if (!search_position(*child, *(*jobs)[j], depth)) {
            fail("stockfish: " + child->error);
            return;
        }
    }
}

// ---- Operations -----------------------------------------------------------
int score_value(const std::string &score) {
    if (score.compare(0, 3, "cp ") == 0) return atoi(score.c_str() + 3);
    if (score.compare(0, 5, "mate ") == 0) {
        int n = atoi(score.c_str() + 5);
        return n > 0 ? VET_MATE_CP - n : -VET_MATE_CP - n;
    }
    return INT_MIN;
}

bool move_is_kept(const VetPosition &position, int i) {
    // A single search of one move may score above the search of all moves: that move is kept.
    return score_value(position.best_score) - score_value(position.scores[i]) <= VET_MARGIN_CP;
}

bool vet_positions(std::vector<VetPosition> &positions, const VetSettings &settings, VetCounts &counts,
                   std::string &error) {
    counts = VetCounts{0, 0};
    // A call after another starts its own work list (the book's extension calls once a ply).
    next_job = 0;
    new_rows.clear();
    if (settings.cache_path) read_cache(settings.cache_path);
    // 1. The positions whose searches are not all in the cache.
    std::vector<const VetPosition *> jobs;
    for (const VetPosition &p : positions)
        if (needs_search(p, settings.depth)) jobs.push_back(&p);
    // 2. One engine per worker, all started before any thread.
    if (!jobs.empty()) {
        signal(SIGPIPE, SIG_IGN); // a dead engine must not end the generator
        int n = std::max(1, std::min(settings.jobs, (int)jobs.size()));
        std::vector<UciChild> children(n);
        for (int i = 0; i < n; i++) {
            if (!uci_start(children[i], settings.engine, VET_HASH_MB)) {
                error =
                    std::string("cannot run ") + settings.engine + " as a UCI engine: " + children[i].error;
                for (int k = 0; k <= i; k++)
                    uci_stop(children[k]);
                return false;
            }
        }
        fprintf(stderr, "zornet-bookgen: %zu positions to search with %d x %s\n", jobs.size(), n,
                children[0].name.c_str());
        if (settings.cache_path) {
            append_file = fopen(settings.cache_path, "a");
            if (append_file && ftell(append_file) == 0) fputs(CACHE_HEADER, append_file);
        }
        std::vector<std::thread> workers;
        for (int i = 0; i < n; i++)
            workers.emplace_back(work, &children[i], &jobs, settings.depth);
        for (std::thread &t : workers)
            t.join();
        for (UciChild &c : children)
            uci_stop(c);
        if (append_file) fclose(append_file);
        append_file = nullptr;
        counts.run = (long)new_rows.size();
        for (const auto &row : new_rows)
            cache[row.first] = row.second;
    }
    // The cache is rewritten in its sorted form even when nothing was added.
    if (settings.cache_path && !write_cache(settings.cache_path)) {
        error = std::string("cannot write ") + settings.cache_path;
        return false;
    }
    if (failed) {
        error = failure;
        return false;
    }
    // 3. Every position's results, now all in the cache.
    long searches = 0;
    for (VetPosition &p : positions) {
        const CacheRow &best = cache.at(cache_key(p.fen, BEST_ROW, settings.depth));
        p.best_move = best.best_move;
        p.best_score = best.score;
        searches++;
        p.scores.clear();
        for (const std::string &m : p.moves) {
            if (m == p.best_move) {
                p.scores.push_back(best.score);
            } else {
                p.scores.push_back(cache.at(cache_key(p.fen, m, settings.depth)).score);
                searches++;
            }
        }
    }
    counts.cached = searches - counts.run;
    return true;
}
