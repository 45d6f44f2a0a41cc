// The best lines of a search with several lines: the working lines of the running
// iteration, the lines of the last complete one, and their copies for a ponder resume.
#include "search/best_lines.h"

#include <cstring>

// Keeps two arrays of lines sorted by falling score: a working set that grows during an iteration,
// and a finished set that finish_iteration_lines replaces with it. start_lines opens a search and
// start_iteration_lines each iteration. line_place then picks the slot for insert_line, which must
// run while the root column of pv_table still holds that move's variation. follow_line goes the
// other way, writing a finished line back into that column.
int multi_pv = 1;
int lines_wanted = 1;
int line_count = 0;
int lines_depth = 0;
BestLine best_lines[MAX_MULTI_PV];

static BestLine work_lines[MAX_MULTI_PV];
static int work_count = 0;

// The lines state of an interrupted ponder search.
static BestLine saved_best[MAX_MULTI_PV], saved_work[MAX_MULTI_PV];
static int saved_wanted = 1, saved_count = 0, saved_work_count = 0, saved_lines_depth = 0;

// Returns the position of the root column's entry at distance n in pv_table.
static inline int root_entry(int n) { return n * (n + 1) / 2; }

void set_multi_pv(long count) { multi_pv = count < 1 ? 1 : count > MAX_MULTI_PV ? MAX_MULTI_PV : (int)count; }

void start_lines(int wanted) {
    lines_wanted = wanted < 1 ? 1 : wanted > MAX_MULTI_PV ? MAX_MULTI_PV : wanted;
    line_count = 0;
    lines_depth = 0;
    work_count = 0;
}

void start_iteration_lines() { work_count = 0; }

bool lines_full() { return work_count >= lines_wanted; }

int lines_floor() { return work_count > 0 ? work_lines[work_count - 1].score : -INFINITE_SCORE; }

int line_place(int score) {
    // Equal scores keep the order in which they were found.
    int place = 0;
    // With three lines wanted and scores 50, 30, 10 held, a new 30 passes two lines and takes
    // place 2, while a new 10 reaches place 3 and gets -1.
    while (place < work_count && work_lines[place].score >= score)
        place++;
    return place < lines_wanted ? place : -1;
}

// The place must come from line_place and not be -1, since it indexes the array unchecked.
bool insert_line(int place, const MoveRecord *move, const MoveRecord *reply, int score) {
    bool dropped = work_count == lines_wanted;
    int last = dropped ? work_count - 1 : work_count++;
    // Shifting runs from the end so no line is overwritten before it is copied; in a full list the
    // last one is lost.
    for (int i = last; i > place; i--)
        work_lines[i] = work_lines[i - 1];
    BestLine &line = work_lines[place];
    line.move = *move;
    if (reply && !(reply->flags & MF_NONE))
        line.reply = *reply;
    else
        memset(&line.reply, 0, sizeof line.reply);
    line.score = score;
    line.length = 0;
    // The root column sits at indices 0, 1, 3, 6 and so on, and a zero entry ends the variation.
    while (line.length < PV_ROWS && pv_table[root_entry(line.length)] != 0) {
        line.moves[line.length] = pv_table[root_entry(line.length)];
        line.length++;
    }
    return dropped;
}

void load_root_variation(const BestLine &line) {
    for (int n = 0; n < line.length; n++)
        pv_table[root_entry(n)] = line.moves[n];
    // Without this zero, the tail of a longer earlier variation would be read as part of this
    // line.
    if (line.length < PV_ROWS) pv_table[root_entry(line.length)] = 0;
}

void follow_line(const MoveRecord *move) {
    uint32_t entry = pv_entry_of(move);
    for (int i = 0; i < line_count; i++)
        if (best_lines[i].length > 0 && best_lines[i].moves[0] == entry) {
            load_root_variation(best_lines[i]);
            return;
        }
    // A move without a finished line becomes a variation of just itself.
    pv_table[root_entry(0)] = entry;
    pv_table[root_entry(1)] = 0;
}

void finish_iteration_lines(int depth) {
    for (int i = 0; i < work_count; i++)
        best_lines[i] = work_lines[i];
    line_count = work_count;
    lines_depth = depth;
}

// There is one saved copy, so a second save overwrites the first.
void save_lines() {
    memcpy(saved_best, best_lines, sizeof saved_best);
    memcpy(saved_work, work_lines, sizeof saved_work);
    saved_wanted = lines_wanted;
    saved_count = line_count;
    saved_work_count = work_count;
    saved_lines_depth = lines_depth;
}

void restore_lines() {
    memcpy(best_lines, saved_best, sizeof best_lines);
    memcpy(work_lines, saved_work, sizeof work_lines);
    lines_wanted = saved_wanted;
    line_count = saved_count;
    work_count = saved_work_count;
    lines_depth = saved_lines_depth;
}
