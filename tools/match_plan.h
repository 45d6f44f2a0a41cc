// The match tool's command line: two engines, the openings, the control, the game limit, how many
// games at a time, the SPRT, the PGN and the logs.  The options that shape one game (pondering,
// ply limit, grace, margins, pings, "random", Error lines as faults) are the referee's own and go
// to each game's referee as they are.
#pragma once

// ---- Constants ------------------------------------------------------------
constexpr int MAX_MATCH_GAMES = 100000;
constexpr int MAX_CONCURRENCY = 64;
constexpr int DEFAULT_SPRT_GAMES = 20000; // the game limit of an SPRT run
constexpr int CONTROL_TEXT_SIZE = 64;
constexpr int MAX_REFEREE_OPTIONS = 32; // words handed on to the referee
constexpr const char *MATCH_EVENT = "ZORNET match";

// ---- Records --------------------------------------------------------------
struct MatchPlan {
    const char *engine_command[2];
    const char *openings_file;       // nullptr: the start position
    const char *control_given;       // --tc as given
    char control[CONTROL_TEXT_SIZE]; // the referee's "M T I"
    int games;                       // the game limit
    int concurrency;                 // games at a time
    bool sprt;
    double elo0, elo1, alpha, beta;
    int model; // MODEL_PENTANOMIAL or MODEL_TRINOMIAL
    bool stop_on_fault;
    const char *pgn_file;
    const char *log_dir;
    const char *referee_options[MAX_REFEREE_OPTIONS];
    int referee_option_count;
};

// ---- Globals --------------------------------------------------------------
extern MatchPlan match_plan;

// ---- Operations -----------------------------------------------------------
// Reads the command line into match_plan; -1 to go on, else the exit status to end with.
int read_match_plan(int argc, char **argv);
// Prints the usage text.
void print_match_help();
// Writes a control ("M T I", "M/T", "M/T+I", "T+I" or "T"; T in seconds or minutes:seconds) as the
// referee's "M T I"; false when it is none of these.
bool read_control_text(const char *text, char *control, int size);
