// The two engine processes: start-up through fork and exec with pipes both ways,
// line-wise reading of both with one bounded wait, transcripts and shut-down.
//
// An engine's command line is split into words here (blanks separate, quotes
// and backslashes protect) and run directly, never through a shell.  Each
// engine gets its own process group, so that an engine that does not quit in
// time is killed together with the programs it started (an adapter's engine).
#pragma once

#include <cstdint>
#include <cstdio>
#include <sys/types.h>

// ---- Constants ------------------------------------------------------------
constexpr int ENGINE_COUNT = 2;
constexpr int ENGINE_WORDS = 32; // words of one command line
constexpr int COMMAND_SIZE = 1024;
constexpr int ENGINE_NAME_SIZE = 80;
constexpr int ENGINE_LINE_SIZE = 4096;    // longer lines are cut; the rest is dropped
constexpr int ENGINE_BUFFER_SIZE = 65536; // bytes read but not yet split into lines

// EngineRecord.features bits.
constexpr int FEATURE_PING = 0x01;
constexpr int FEATURE_SETBOARD = 0x02;
constexpr int FEATURE_SAN = 0x04;
constexpr int FEATURE_USERMOVE = 0x08;
constexpr int FEATURE_TIME = 0x10;
constexpr int FEATURE_REUSE = 0x20;
constexpr int FEATURE_DONE = 0x40;                               // done=1 arrived
constexpr int FEATURE_WAIT = 0x80;                               // done=0 arrived: wait for done=1
constexpr int FEATURES_VERSION_1 = FEATURE_TIME | FEATURE_REUSE; // what an engine without features gets

// next_line answers.
constexpr int LINE_TIMEOUT = 0;
constexpr int LINE_READ = 1;
constexpr int LINE_END = -1; // the engine closed its output

// ---- Records --------------------------------------------------------------
struct EngineRecord {
    char command[COMMAND_SIZE]; // the command line as given
    char words[COMMAND_SIZE];   // its words, each ended by a zero byte
    char *argv[ENGINE_WORDS + 1];
    char program[COMMAND_SIZE];  // the program file found for argv[0]
    char name[ENGINE_NAME_SIZE]; // myname from the features, else the program's base name
    pid_t pid;                   // 0 when not running
    int to_engine;               // pipe ends, -1 when closed
    int from_engine;
    char input[ENGINE_BUFFER_SIZE];
    int input_length;
    bool dropping;   // the rest of an over-long line is being dropped
    bool at_end;     // its output is closed
    int wait_status; // from waitpid once it ended
    bool reaped;
    FILE *transcript;
    int64_t last_write_ms; // when the last line to it was written
    int64_t last_read_ms;  // when its last bytes arrived
    int features;
    int thinking_lines;
    int error_lines; // "Error ..." answers
    int user_errors; // "tellusererror ..."
    int draw_offers;
};

// ---- Globals --------------------------------------------------------------
extern EngineRecord engines[ENGINE_COUNT];
extern int64_t match_start_ms;

// ---- Operations -----------------------------------------------------------
// Returns the monotonic clock in milliseconds.
int64_t now_ms();
// Splits a command line into the record's words; false when it is empty or malformed.
bool split_command(EngineRecord *e, const char *command);
// Finds the program of argv[0] on PATH, then in /usr/games; false when there is none.
bool find_program(EngineRecord *e);
// Starts engine n with pipes; stderr to DIR/engineN.err with a log directory, else /dev/null.
// Returns nullptr or the reason it could not start.
const char *spawn_engine(int n, const char *log_dir);
// Writes one line (a line end is added) to engine n; false when its input is closed.
bool send_line(int n, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Waits until a line from either engine, the deadline or an end of output.
int next_line(int64_t deadline, int *engine, char *line, int size, int64_t *arrival);
// Appends a note of the referee to engine n's transcript.
void note_transcript(int n, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Asks engine n to quit, waits up to wait_ms for it, then kills its process group.
void stop_engine(int n, int wait_ms);
// Collects the exit of an engine whose output ended, waiting at most wait_ms.
void reap_engine(int n, int wait_ms);
// Describes how engine n ended ("exited with status 1", "killed by signal 11", ...).
const char *exit_text(int n);
