// zornet-fake-engine: a scripted xboard engine for the referee's own tests.
//
//   zornet-fake-engine [--features TEXT] ANSWER...
//
// It answers "protover" with "feature TEXT" (default "ping=1 setboard=1 done=1";
// "none" sends no feature line), "ping N" with "pong N", and each time it has to
// move ("go", or a move while it is not in force mode) it writes the next ANSWER.
// An answer holds items separated by '|': "sleep:MS" waits, "exit" ends the
// program, "abort" ends it by a signal, "hang" never answers again, and any
// other item is written as one line ("move e2e4", "1/2-1/2 {draw}").  With the
// answers used up it stays silent.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

constexpr int LINE_SIZE = 8192;
constexpr int MAX_ANSWERS = 256;

static const char *features = "ping=1 setboard=1 done=1";
static const char *answers[MAX_ANSWERS];
static int answer_count = 0;
static int next_answer = 0;
static bool forced = false;
static bool editing = false;
static bool hung = false;

// Words that are commands of the protocol, never moves.
static const char *const COMMANDS[] = {
    "xboard",   "protover", "accepted", "rejected", "new",  "random",  "level",  "post",     "nopost", "hard",
    "easy",     "force",    "go",       "time",     "otim", "ping",    "result", "setboard", "edit",   "quit",
    "computer", "name",     "st",       "sd",       "draw", "variant", "option", "memory"};

// Writes one line and flushes it at once.
static void say(const char *text) {
    fputs(text, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

// Writes the next answer, item by item.
static void answer() {
    if (hung || next_answer >= answer_count) return;
    char items[LINE_SIZE];
    snprintf(items, sizeof items, "%s", answers[next_answer++]);
    char *save = nullptr;
    for (char *item = strtok_r(items, "|", &save); item; item = strtok_r(nullptr, "|", &save)) {
        if (strncmp(item, "sleep:", 6) == 0)
            usleep((useconds_t)atoi(item + 6) * 1000);
        else if (strcmp(item, "exit") == 0)
            exit(0);
        else if (strcmp(item, "abort") == 0)
            abort();
        else if (strcmp(item, "hang") == 0) {
            hung = true;
            return;
        } else
            say(item);
    }
}

// Tells whether a word is a protocol command.
static bool is_command(const char *word) {
    for (const char *c : COMMANDS)
        if (strcmp(c, word) == 0) return true;
    return false;
}

int main(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--features") == 0 && i + 1 < argc)
            features = argv[++i];
        else if (answer_count < MAX_ANSWERS)
            answers[answer_count++] = argv[i];
    }
    char line[LINE_SIZE];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\r\n")] = 0;
        char word[64] = "";
        sscanf(line, "%63s", word);
        if (editing) {
            if (strcmp(word, ".") == 0) editing = false;
            continue;
        }
        if (strcmp(word, "protover") == 0) {
            char text[LINE_SIZE];
            snprintf(text, sizeof text, "feature %s", features);
            if (strcmp(features, "none") != 0) say(text);
        } else if (strcmp(word, "ping") == 0) {
            char text[LINE_SIZE];
            snprintf(text, sizeof text, "pong %s", strlen(line) > 5 ? line + 5 : "");
            say(text);
        } else if (strcmp(word, "new") == 0) {
            forced = false;
        } else if (strcmp(word, "force") == 0) {
            forced = true;
        } else if (strcmp(word, "go") == 0) {
            forced = false;
            answer();
        } else if (strcmp(word, "edit") == 0) {
            editing = true;
        } else if (strcmp(word, "quit") == 0) {
            return 0;
        } else if (strcmp(word, "usermove") == 0 || (word[0] && !is_command(word))) {
            if (!forced) answer();
        }
    }
    return 0;
}
