// Start-up and the game loop.
#include "frontend/main_loop.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "book/book.h"
#include "common/codes.h"
#include "common/log.h"
#include "common/ports.h"
#include "eval/stage.h"
#include "frontend/commands.h"
#include "frontend/dispatch.h"
#include "frontend/output.h"
#include "frontend/posix.h"
#include "frontend/protocol.h"
#include "frontend/uci.h"
#include "notation/forsyth.h"
#include "notation/game_files.h"
#include "position/board.h"
#include "position/game.h"
#include "position/movegen.h"
#include "position/start_up.h"
#include "search/budget.h"
#include "search/clock.h"
#include "search/hash_table.h"
#include "search/levels.h"
#include "search/profile.h"
#include "search/search_state.h"
#include "search/think.h"

constexpr const char *DEFAULT_LOG_NAME = "zornet.log";
constexpr int BANNER_RULE = 37;

long command_hash_size = DEFAULT_HASH_SIZE;
bool no_book = false;

// Reads the resign threshold of option r: mated only, pawns, or hundredths of a pawn.
static void read_resign_option(const char *value) {
    resign_threshold = RESIGN_MATED;
    // Capped before taking the magnitude: the most negative long has no positive twin.
    long n;
    int read = parse_number(value, -RESIGN_NUMBER_CAP, RESIGN_NUMBER_CAP, NUMBER_PREFIX | NUMBER_CLAMP, &n);
    if (read == NUMBER_MISSING || read == NUMBER_BAD || n == 0) return;
    if (read == NUMBER_OVERFLOW) n = RESIGN_NUMBER_CAP;
    if (n < 0) n = -n;
    resign_threshold = n <= RESIGN_PAWN_LIMIT ? (int)-(n * PAWN_VALUE) : (int)-(n * PAWN_VALUE / 100);
}

// Reads the level of option e: an Elo, clamped into the levels' range and said so; without a
// number the engine keeps full strength.
static void read_level_option(const char *arg, const char *value) {
    long elo;
    int read = parse_number(value, LEVEL_MIN_ELO, LEVEL_MAX_ELO, NUMBER_WHOLE | NUMBER_CLAMP, &elo);
    if (read == NUMBER_MISSING || read == NUMBER_BAD) {
        fprintf(stderr, "zornet: %s needs an Elo from %d to %d: ignored\n", arg, LEVEL_MIN_ELO,
                LEVEL_MAX_ELO);
        return;
    }
    if (read != NUMBER_OK)
        fprintf(stderr, "zornet: %s is out of range %d..%d: level %ld\n", arg, LEVEL_MIN_ELO, LEVEL_MAX_ELO,
                elo);
    set_level_elo(elo);
    level_on = true;
}

// Seeds the levels' draws: from ZORNET_SEED when it holds a number (so that a game can be
// played again, with the root shuffle that reads the same variable), else from the clock and
// the process.
static void seed_levels() {
    const char *text = getenv("ZORNET_SEED");
    long seed;
    if (text && *text && parse_number(text, 0, UINT32_MAX, NUMBER_WHOLE, &seed) == NUMBER_OK) {
        level_seed = (uint64_t)seed;
        return;
    }
    level_seed = (uint64_t)monotonic_ms() << 20 ^ (uint64_t)getpid();
}

void read_command_line(int argc, char **argv) {
    command_hash_size = DEFAULT_HASH_SIZE;
    no_book = false;
    level_on = false;
    set_level_elo(LEVEL_MAX_ELO);
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (arg[0] == '/' || arg[0] == '-') {
            const char *value = arg[1] ? arg + 2 : arg + 1;
            switch (tolower((unsigned char)arg[1])) {
            case 'b':
                no_book = true;
                break;
            case 'c':
                if (input_file) fclose(input_file);
                input_file = *value ? fopen(value, "r") : nullptr;
                break;
            case 'e':
                read_level_option(arg, value);
                break;
            case 'h': {
                // Read as a decimal long; without a number the size stays.
                long n;
                if (parse_number(value, LONG_MIN, LONG_MAX, NUMBER_PREFIX, &n) == NUMBER_OK)
                    command_hash_size = n;
                break;
            }
            case 'l':
                if (log_file) fclose(log_file);
                log_file = fopen(*value ? value : DEFAULT_LOG_NAME, "w");
                break;
            case 'n':
                copy_text(engine_name, sizeof engine_name, value);
                break;
            case 'p':
                // Alone it asks for the strong profile; a word it cannot read leaves the profile.
                if (!set_search_profile(*value ? value : "strong"))
                    fprintf(stderr, "zornet: unknown search profile %s ignored\n", value);
                break;
            case 'r':
                read_resign_option(value);
                break;
            case 's':
                save_on_quit = true;
                break;
            default:
                // Standard error only: a protocol's standard output stays clean.
                fprintf(stderr, "zornet: unknown option %s ignored (zornet --help lists the options)\n", arg);
                break;
            }
        } else if (strcasecmp(arg, "xboard") == 0 || strcasecmp(arg, "winboard") == 0) {
            enter_protocol_mode();
        } else if (strcasecmp(arg, "uci") == 0) {
            enter_uci_mode();
        }
    }
}

// Prints the banner: the letter-spaced name, a rule and a notice.
static void show_banner() {
    console_print("\n");
    console_print("Z O R N E T\n");
    console_print("%.*s\n", BANNER_RULE, "-------------------------------------------------");
    console_print("A chess engine for the console and xboard.\n");
    console_print("\n");
}

int start_up(int argc, char **argv) {
    signal(SIGPIPE, SIG_IGN); // a reader that went away is a failing write, which is not reported
    init_output();
    seed_levels();
    read_command_line(argc, argv);
    if (save_on_quit) guard_termination();
    if (protocol_mode) {
        setvbuf(stdin, nullptr, _IONBF, 0);
        setvbuf(stdout, nullptr, _IONBF, 0);
        log_print("NAME: %s", engine_name);
        log_print("HASH SIZE: %ld", command_hash_size);
        log_print("RESIGN SCORE: %s%04X", resign_threshold < 0 ? "-" : "",
                  (unsigned)(resign_threshold < 0 ? -resign_threshold : resign_threshold));
        log_print("SAVE GAME: %s\n", save_on_quit ? "YES" : "NO");
    } else if (output_is_terminal) {
        show_banner();
    }
    initialise("ZORNET");
    hash_allocate(command_hash_size);
    if (no_book) game_flags &= ~GF_BOOK;
    return 1;
}

void initialise(const char *name) {
    game_flags |= GF_START;
    copy_text(program_name, sizeof program_name, name);
    opponent_name[0] = 0;
    search_options = SO_START;
    copy_text(file_base, sizeof file_base, program_name);
    copy_text(file_ext, sizeof file_ext, ".POS");
    start_position();
    hash_allocate(-1);
    clock_command(CLOCK_RESET, 0);
}

// Codes that only the console answers; the loop has no action for them.
static bool console_only(int code) {
    return code == CMD_HELP || code == CMD_FULL_HELP || code == CMD_SETTINGS || code == CMD_SHOW_MOVES ||
           code == CMD_EVALUATE || code == CMD_MARK || code == CMD_DONE;
}

// Reads the whole command file; its last line's code counts, then the file is closed.
static int read_command_file() {
    int code = 0;
    char line[COMMAND_FILE_LINE];
    while (fgets(line, sizeof line, input_file)) {
        // The rest of an over-long line is dropped, never read as a line of its own.
        if (!strchr(line, '\n')) {
            int c;
            while ((c = fgetc(input_file)) != EOF && c != '\n') {
            }
        }
        log_input(line);
        show_status(game_state());
        code = parse_command(line);
        if (console_only(code)) code = 0;
    }
    fclose(input_file);
    input_file = nullptr;
    return code;
}

// Hands the front end's limits to the coming search, the engine's own or a ponder or analysis
// search; a UCI "go" handed its own over already.
static void hand_over_limits() {
    if (!uci_mode) set_search_limits(protocol_mode ? protocol_limits() : game_clock_limits());
}

int read_input() {
    if (input_file) {
        int code = read_command_file();
        if (code) return code;
    }
    // The moves of a UCI "position" come first, one a turn.
    if (uci_mode) {
        int move = uci_next_move();
        if (move) return move;
    }
    show_status(game_state());
    poll_input(1);
    bool pondered = false;
    int code = 0;
    while (code == 0) {
        // Once the input has ended there is nothing to ponder for: poll_input answers EX.
        // Analysis searches too; neither searches a position that cannot be played.  A UCI
        // engine searches only when a "go" tells it to.
        bool search_wanted = !uci_mode && ((game_flags & GF_PONDER) || (search_flags & SF_ANALYZE));
        if (search_wanted && !pondered && !input_at_end() && kings_are_legal(side_to_move->colour)) {
            hand_over_limits();
            code = ponder();
            pondered = true;
        } else {
            code = poll_input(0);
        }
    }
    return code;
}

void act_on(int code) {
    switch (code) {
    case CMD_NEW_GAME:
    case CMD_CLEAR:
        new_position(code);
        game_flags |= GF_SHOW_BOARD;
        engine_side = 0;
        clock_command((unsigned)level_seconds, white_side.side_number);
        clock_command((unsigned)level_seconds, black_side.side_number);
        copy_text(file_base, sizeof file_base, program_name);
        game_comment[0] = 0;
        break;
    case CMD_YOUR_MOVE:
        engine_side = side_to_move->colour;
        break;
    case CMD_TAKE_BACK:
        take_back();
        engine_side = 0;
        break;
    case CMD_UNDO:
        take_back();
        take_back();
        break;
    case CMD_LIST:
        list_game();
        break;
    case CMD_SAVE:
        save_game();
        break;
    case CMD_LOAD:
        load_game();
        engine_side = 0;
        game_flags |= GF_SHOW_BOARD;
        break;
    case CMD_POSITION:
        engine_side = 0;
        set_up_en_passant();
        break;
    case CMD_SQUARE:
    case CMD_STOP:
        engine_side = 0;
        break;
    case CMD_BOARD:
        game_flags |= GF_SHOW_BOARD;
        break;
    case CMD_SKIP:
        pass_move();
        set_up_en_passant();
        break;
    case CMD_DONE:
        break;
    default:
        if (code & CODE_BITS) fatal_error("MAIN", "bad return from YOURMOVE");
        // Only a slot of the current legal list is a move.
        if (code >= 1 && code <= ply_count[0] && !(move_stack[code]->flags & MF_NONE)) {
            redo_limit = game_ply;
            play_move(code);
        }
        break;
    }
}

int end_turn() {
    int state;
    int first = refresh_game(&state);
    clock_command(CLOCK_SWITCH, 0);
    // A drawn game is not searched; a UCI GUI judges that itself and asks for a move.
    if (state == STATE_DRAW && !uci_mode) first = 0;
    show_board(1);
    return first;
}

int main_loop(int argc, char **argv) {
    // Start-up leaves an empty board; the first pass sets up a new game.
    if (!start_up(argc, argv)) return 0;
    if (!input_file) detect_protocol_start();
    int code = CMD_NEW_GAME;
    for (;;) {
        // What a search held back runs now that it has unwound (at the end only a quit).
        code = run_deferred_lines(code);
        if (code == CMD_EXIT) end_program();
        act_on(code);
        int first = end_turn();
        // The engine plays a side to move that has a legal move.
        code = 0;
        if ((engine_side & side_to_move->colour) && first && !(move_stack[first]->flags & MF_NONE)) {
            hand_over_limits();
            code = think();
            if (uci_mode) code = uci_search_done(code);
        }
        if (code == 0) code = read_input();
    }
}
