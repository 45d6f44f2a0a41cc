// The tester commands of the command line: the dispatch, --help and --version,
// bench and perft, and the position set-up they share with the EPD suites.
#include "frontend/tester_commands.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "book/book.h"
#include "common/codes.h"
#include "common/version.h"
#include "common/words.h"
#include "eval/stage.h"
#include "frontend/main_loop.h"
#include "notation/forsyth.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/perft.h"
#include "position/start_up.h"
#include "search/best_lines.h"
#include "search/budget.h"
#include "search/hash_table.h"
#include "search/iterate.h"
#include "search/profile.h"
#include "search/search_state.h"

// Tunables of the bench.
constexpr long BENCH_TABLE_MEGABYTES = 16;

constexpr int FEN_RANKS = 8;
constexpr int FEN_FILES = 8;

// Each entry is one output line without its line end; print_usage adds that. The parentheses keep
// the two adjacent literals visibly one entry, so no comma belongs between them.
static const char *const usage_lines[] = {
    // One line, written in two pieces.
    ("usage: zornet [xboard|winboard|uci] [-b] [-cFILE] [-eELO] [-hSIZE] [-l[FILE]] [-nNAME] [-p[NAME]] "
     "[-r[N]] [-s]"),
    "       zornet bench [DEPTH] [PROFILE] [multipv N]",
    "       zornet perft FEN|startpos DEPTH [divide]",
    "       zornet epd FILE [SECONDS] [--jobs N]",
    "       zornet --help | -? | --version",
};

// The ranges and defaults below are plain text, while the usage lines of bench and perft print the
// constants. A change to BENCH_DEFAULT_DEPTH or PERFT_DEEPEST has to be made here by hand too. The
// empty first entry separates this text from the usage lines printed before it.
static const char *const help_lines[] = {
    "",
    "Without a mode word ZORNET plays at the console (type ? for its commands, EX to leave).",
    "  xboard, winboard  speak the xboard/WinBoard protocol, version 2",
    "  uci               speak the Universal Chess Interface",
    "",
    "Options: a letter after - or / (either case), its value glued to it (-h64, -lrun.log):",
    "  -b        play without the opening book",
    "  -cFILE    read console commands from FILE first",
    "  -eELO     play at a level of about ELO, 650 to 2350 (Fairy-Max: 2000), not at full strength",
    "  -hSIZE    hash table size: megabytes (default 128), or entries from 1000000 on",
    "  -l[FILE]  write a log to FILE (default zornet.log); without -l there is no log",
    "  -nNAME    the engine's name for the protocol and the log (default \"ZORNET 2016\")",
    "  -p[NAME]  search profile: classic (default) or strong (-p alone); for tests a profile",
    "            may take steps away or add them (-pstrong-lmp, -pclassic+lmp, -p0x0003)",
    "  -r[N]     resign: alone or 0 only when mated; N <= 40 pawns, larger N hundredths of a pawn",
    "  -s        on the protocol's quit, append the game as PGN first",
    "Any other option letter is ignored, with a warning on standard error.",
    "",
    "Tester commands (first argument; they print to standard output and exit 0, or 2 with a",
    "usage line on standard error after bad arguments):",
    "  bench [DEPTH] [PROFILE] [multipv N]",
    "                           search 30 fixed positions to DEPTH (1-58, default 9) with a",
    "                           search profile (default classic) keeping N best lines (1-64,",
    "                           default 1); the last line, Bench: N, is the search's signature",
    "  perft FEN|startpos DEPTH [divide]",
    "                           count the leaf positions DEPTH (0-20) plies deep; divide adds a",
    "                           line per root move in coordinates (g1h3: 20)",
    "  epd FILE [SECONDS] [--jobs N]",
    "                           run a test suite of bm/am positions, SECONDS a position (default",
    "                           1, fractions allowed), N positions at once (default 1)",
    "",
    "  --help, -?               this text",
    "  --version                the name and the version",
};

// Prints the usage lines to a stream.
static void print_usage(FILE *stream) {
    for (const char *line : usage_lines)
        fprintf(stream, "%s\n", line);
}

// Tells whether an argument asks for the help text (-? in either option form).
static bool asks_for_help(const char *arg) {
    return strcmp(arg, "--help") == 0 || strcmp(arg, "-?") == 0 || strcmp(arg, "/?") == 0;
}

// Skips the blanks of a text.
static const char *skip_blanks(const char *p) {
    // The cast matters: isspace is undefined for a negative char, which a byte above 127 becomes
    // where char is signed.
    while (*p && isspace((unsigned char)*p))
        p++;
    return p;
}

// Returns the end of the field that starts at p.
static const char *field_end(const char *p) {
    // At a blank or at the end of the text this returns p itself, so callers see a missing field
    // as one of length 0.
    while (*p && !isspace((unsigned char)*p))
        p++;
    return p;
}

// Reads as far as the text fits. Only the placement is compulsory; a later field that does not fit
// is no error but ends the reading, and the result points just behind the last field accepted. For
// a placement followed by " w KQkq - 0 1" it counts 4 fields and returns " 0 1" for the caller to
// judge. After nullptr *fields is untouched.
const char *read_fen_shape(const char *text, int *fields) {
    const char *p = skip_blanks(text);
    // Ranks start at 1 because slashes stand between them: seven slashes make eight ranks. Files
    // count the squares of the current rank, so "4k3" gives 4 + 1 + 3 = 8.
    int ranks = 1, files = 0;
    for (; *p && !isspace((unsigned char)*p); p++) {
        if (*p == '/') {
            // A rank must be full before its slash. The last rank has no slash and is checked
            // after the loop.
            if (files != FEN_FILES) return nullptr;
            ranks++, files = 0;
        } else if (*p >= '1' && *p <= '8') {
            files += *p - '0';
        } else if (strchr("KQRBNPkqrbnp", *p)) {
            // The loop condition has already excluded the terminator, which strchr would otherwise
            // find in the piece letters and count as a square.
            files++;
        } else {
            return nullptr;
        }
        // Tested after each character, so an overfull rank such as "5p3" (5 + 1 + 3 = 9) fails at
        // once.
        if (files > FEN_FILES) return nullptr;
    }
    if (ranks != FEN_RANKS || files != FEN_FILES) return nullptr;
    *fields = 1;
    const char *side = skip_blanks(p);
    if (!*side) return p;
    // The side must be a word of its own: "white" starts with w but stays unread, and the result
    // is then the end of the placement.
    if ((*side != 'w' && *side != 'b') || field_end(side) != side + 1) return p;
    *fields = 2;
    p = side + 1;
    const char *castling = skip_blanks(p);
    const char *castling_end = field_end(castling);
    size_t length = (size_t)(castling_end - castling);
    if (length == 0) return p;
    bool dash = length == 1 && *castling == '-';
    // strspn counts the leading characters that are castling letters; fewer than the whole length
    // means that another character is among them. The order of the letters is free.
    if (!dash && (length > 4 || strspn(castling, "KQkq") < length)) return p;
    *fields = 3;
    p = castling_end;
    const char *passant = skip_blanks(p);
    const char *passant_end = field_end(passant);
    bool no_square = passant_end == passant + 1 && *passant == '-';
    // The length test comes first, so passant[1] is read only when the field has two characters.
    // An empty field satisfies neither this nor the dash test, and the reading ends after the
    // castling field.
    bool square = passant_end == passant + 2 && passant[0] >= 'a' && passant[0] <= 'h' &&
                  (passant[1] == '3' || passant[1] == '6');
    if (!no_square && !square) return p;
    *fields = 4;
    return passant_end;
}

bool set_up_tester_position(const char *fen) {
    // The game position lives at ply 0, and perft_command reads its move list there, so whatever
    // an earlier position left in these counters is cleared before the set-up.
    ply = root_ply = 0;
    list_base = 0;
    int code = CMD_NEW_GAME;
    if (strcmp(fen, "startpos") != 0) {
        // The castling and en-passant fields count, as in a GUI's set-up.
        code = set_up_from_fen(fen, true);
        // A code of 0 means the FEN was refused. "startpos" cannot get here, since it keeps
        // CMD_NEW_GAME.
        if (code == 0) {
            new_position(CMD_CLEAR);
            return false;
        }
    }
    // The main loop's road: the code acted on, then the turn's bookkeeping and legal list.
    act_on(code);
    // Cleared between the two calls, so that end_turn runs without a request to show the board.
    game_flags &= ~GF_SHOW_BOARD;
    end_turn();
    return true;
}

// ---- Bench ----------------------------------------------------------------

// Openings, middlegames, tactics and endgames.
static const char *const bench_positions[] = {
    "startpos",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq - 0 1",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    "2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1P5/8 w - - 0 1",
    "1nk1r1r1/pp2n1pp/4p3/q2pPp1N/b1pP1P2/B1P2R2/2P1B1PP/R2Q2K1 w - - 0 1",
    "2kr1bnr/pbpq4/2n1pp2/3p3p/3P1P1B/2N2N1Q/PPP3PP/2KR1B1R w - - 0 1",
    "3rr1k1/pp3pp1/1qn2np1/8/3p4/PP1R1P2/2P1NQPP/R1B3K1 b - - 0 1",
    "2r1nrk1/p2q1ppp/bp1p4/n1pPp3/P1P1P3/2PBB1N1/4QPPP/R4RK1 w - - 0 1",
    "r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - - 0 1",
    "r2q1rk1/4bppp/p2p4/2pP4/3pP3/3Q4/PP1B1PPP/R3R1K1 w - - 0 1",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
    "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1",
    "r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 0",
    "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - 0 1",
    "4b3/p3kp2/6p1/3pP2p/2pP1P2/4K1P1/P3N2P/8 w - - 0 1",
    "8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1",
    "8/5pk1/6p1/8/3R4/6P1/5PK1/1r6 w - - 0 1",
    "8/8/8/4k3/8/3K4/4P3/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1",
    "8/8/1p1k4/1P6/2K5/8/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
};

// Sets up a bench position as the front end does after a set-up, with its legal list at ply 0.
static void set_up_bench_position(const char *fen) {
    // Nothing of the previous position's search state may carry over into this one.
    search_flags = 0;
    set_up_game(fen);
    // A plain assignment, placed after the set-up: it drops every other game flag, including those
    // the set-up may have left.
    game_flags = GF_SELECTIVE; // book off, no thinking output
    // The game refresh of a turn: the stage, and the class the game would have (the
    // closed-opening tables apply as in play).
    refresh_game(nullptr);
    // Each position starts with an empty table, so entries from the one before cannot change its
    // node count.
    hash_mark_empty();
}

// Descriptor 0 is replaced for the rest of the process. The write end, quiet[1], must stay open:
// once it closed, a read would report the end of input. If the pipe cannot be made, standard input
// stays as it was.
void quiet_input() {
    int quiet[2];
    if (pipe(quiet) == 0) dup2(quiet[0], 0);
}

// The number of best lines and the search profile are not parameters: they come from global state,
// so a caller must set them first, as bench_command does.
int run_bench(int depth) {
    quiet_input();
    start_position();
    hash_allocate(BENCH_TABLE_MEGABYTES);
    // Starts from a copy of the current limits, so only the depth changes.
    SearchLimits limits = search_limits;
    limits.depth = depth;
    set_search_limits(limits);
    long total = 0;
    double total_seconds = 0;
    // Taken from the array, so adding a position needs no other edit, but it does change the total
    // that serves as the signature.
    int count = (int)(sizeof bench_positions / sizeof bench_positions[0]);
    for (int i = 0; i < count; i++) {
        set_up_bench_position(bench_positions[i]);
        // The clock starts after the set-up, so clearing the table is not counted in the speed.
        auto started = std::chrono::steady_clock::now();
        // The search runs one ply above the game position, whose legal list stays at ply 0. The
        // two ply calls must stay paired, and root_ply then follows ply back down before the next
        // set-up.
        ply_up();
        run_search();
        ply_down();
        root_ply = ply;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // stat_srch is taken as the count of the search just ended; nothing in this loop resets
        // it.
        total += stat_srch;
        total_seconds += seconds;
        printf("%2d  nodes %10ld  time %8.3f s  nps %10.0f\n", i + 1, stat_srch, seconds,
               seconds > 0 ? stat_srch / seconds : 0.0);
    }
    // Total nodes over total time, not the mean of the speeds: 1000 nodes in 1 s and 9000 in 3 s
    // give 2500, where the mean of 1000 and 3000 would be 2000.
    double nps = total_seconds > 0 ? total / total_seconds : 0.0;
    // Stays empty for a single best line, so the total line then has no multipv part.
    char lines[24] = "";
    if (multi_pv > 1) snprintf(lines, sizeof lines, ", multipv %d", multi_pv);
    printf("Total: %d positions, depth %d%s, nodes %ld, time %.3f s, nps %.0f", count, depth, lines, total,
           total_seconds, nps);
    // The classic line stays as it always was.
    if (search_profile) printf(", profile %s", search_profile_name());
    printf("\n");
    // The form that testing frameworks read (OpenBench-style workers): nodes, then speed.
    printf("%ld nodes %.0f nps\n", total, nps);
    // Holds nodes and no timing, so runs on machines of different speed can be compared by it.
    printf("Bench: %ld\n", total);
    return 0;
}

// Runs "bench [DEPTH] [PROFILE] [multipv N]".
static int bench_command(int count, char **words, const char *program) {
    // Takes the words from left to right, with used as the index of the next one. "12 strong
    // multipv 4" moves it to 1, 2 and 4, which equals count; "strong" alone leaves the depth at
    // its default. After the first junk word the later steps are skipped.
    long depth = BENCH_DEFAULT_DEPTH, lines = 1;
    int used = 0;
    bool junk = false;
    // A leading digit makes the first word the depth, so a profile that starts with a digit can
    // only be given after a depth.
    if (used < count && isdigit((unsigned char)words[used][0]))
        junk = parse_number(words[used++], 1, DEEPEST_ITERATION, NUMBER_WHOLE, &depth) != NUMBER_OK;
    if (!junk && used < count && strcmp(words[used], "multipv") != 0)
        junk = !set_search_profile(words[used++]);
    if (!junk && used < count) {
        // The bounds test stands before the read of the value, so a bare "multipv" is junk without
        // reading past the words. used may then pass count, which does no harm because junk is
        // already set.
        junk = strcmp(words[used], "multipv") != 0 || used + 1 >= count ||
               parse_number(words[used + 1], 1, MAX_MULTI_PV, NUMBER_WHOLE, &lines) != NUMBER_OK;
        used += 2;
    }
    // The second test catches surplus words, as in "9 strong multipv 2 x".
    if (junk || used < count) {
        fprintf(
            stderr,
            "usage: %s [DEPTH] [PROFILE] [multipv N]   (depth 1..%d, default %d; profile classic or strong; "
            "N 1..%d, default 1)\n",
            program, DEEPEST_ITERATION, BENCH_DEFAULT_DEPTH, MAX_MULTI_PV);
        return USAGE_STATUS;
    }
    set_multi_pv(lines);
    return run_bench((int)depth);
}

// ---- Perft ----------------------------------------------------------------

// Tells whether the text after a FEN's fields is empty or the two move counters.
static bool only_counters(const char *rest) {
    // Neither, one or both counters may be there: "" and " 0 1" pass. In " 0 1 7" the loop stops
    // after two fields with p on the 7, so the answer is false.
    const char *p = skip_blanks(rest);
    for (int counter = 0; counter < 2 && *p; counter++) {
        const char *end = field_end(p);
        for (const char *q = p; q < end; q++)
            if (!isdigit((unsigned char)*q)) return false;
        p = skip_blanks(end);
    }
    return *p == 0;
}

// The FEN is a single argument, so it has to be quoted in a shell. junk carries the verdict
// through the checks: nullptr for good arguments, an empty text for the usage line alone, any
// other text for a message before it.
int perft_command(int count, char **words, const char *program) {
    long depth = 0;
    bool divide = count == 3 && strcmp(words[2], "divide") == 0;
    int fields = 0;
    const char *fen = count >= 1 ? words[0] : "";
    const char *rest = strcmp(fen, "startpos") == 0 ? "" : read_fen_shape(fen, &fields);
    const char *junk = nullptr;
    // The count is tested first because the last branch reads words[1], which exists only from two
    // arguments on.
    if (count < 2 || count > 3 || (count == 3 && !divide))
        junk = "";
    else if (!rest || !only_counters(rest))
        junk = "not a FEN";
    else if (parse_number(words[1], 0, PERFT_DEEPEST, NUMBER_WHOLE, &depth) != NUMBER_OK)
        junk = "depth must be a number 0..20";
    // Must come before the set-up, which works on the engine's state. The set-up itself is skipped
    // when the arguments are already junk.
    initialise("ZORNET");
    if (!junk && !set_up_tester_position(fen))
        junk = "not a playable position (one king a side, the side to move "
               "unable to take the other king)";
    if (junk) {
        if (*junk) fprintf(stderr, "%s: %s\n", program, junk);
        fprintf(stderr, "usage: %s FEN|startpos DEPTH [divide]   (depth 0..%d)\n", program, PERFT_DEEPEST);
        return USAGE_STATUS;
    }
    // Indexed by move stack slot, not by the move's place in the list, hence its size. Being
    // static, it stays off the call stack and starts at zero.
    static long long per_move[MOVE_STACK_SIZE];
    auto started = std::chrono::steady_clock::now();
    long long total = perft_position((int)depth, per_move);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Ply 0 is the game position: its list holds exactly the legal moves, in list order.
    if (divide && depth > 0)
        for (int slot = ply_first[0]; slot < ply_first[0] + ply_count[0]; slot++)
            if (!(move_stack[slot]->flags & MF_NONE))
                printf("%s: %lld\n", coordinate_text(full_code_of(move_stack[slot])), per_move[slot]);
    // The count goes to standard output and the timing to standard error, so the standard output
    // of two runs can be compared directly.
    printf("%lld\n", total);
    fprintf(stderr, "%lld nodes in %.3f s, %.0f nodes per second\n", total, seconds,
            seconds > 0 ? total / seconds : 0.0);
    return 0;
}

// ---- Dispatch -------------------------------------------------------------

int tester_command(int argc, char **argv) {
    if (argc < 2) return NOT_A_TESTER_COMMAND;
    // The program's name and the command word are dropped, so words[0] is the command's first
    // argument. Command words count only as the first argument.
    if (strcmp(argv[1], "bench") == 0) return bench_command(argc - 2, argv + 2, "zornet bench");
    if (strcmp(argv[1], "perft") == 0) return perft_command(argc - 2, argv + 2, "zornet perft");
    if (strcmp(argv[1], "epd") == 0) return epd_command(argc - 2, argv + 2, "zornet epd");
    // Help and version are looked for among all the arguments, and the first one found wins. The
    // command words were tested before, so "bench --help" goes to bench_command and never gets
    // here.
    for (int i = 1; i < argc; i++) {
        if (asks_for_help(argv[i])) {
            print_usage(stdout);
            for (const char *line : help_lines)
                printf("%s\n", line);
            return 0;
        }
        if (strcmp(argv[i], "--version") == 0) {
            printf("ZORNET %s\n", ZORNET_VERSION);
            return 0;
        }
    }
    // Negative, so the caller can tell it from the exit statuses 0 and USAGE_STATUS.
    return NOT_A_TESTER_COMMAND;
}
