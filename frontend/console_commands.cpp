// The console command language: the command table, the line splitter, the
// commands carried out at once, and the console-only answers.
#include "common/codes.h"
#include "common/log.h"
#include "common/ports.h"
#include "eval/evaluate.h"
#include "frontend/commands.h"
#include "frontend/dispatch.h"
#include "frontend/output.h"
#include "notation/forsyth.h"
#include "notation/notation.h"
#include "position/board.h"
#include "position/game.h"
#include "position/movegen.h"
#include "position/start_up.h"
#include "search/clock.h"
#include "search/hash_table.h"
#include "search/search_state.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

struct CommandWord {
    const char *word;
    int code;
};

// Searched in this order for the first word equal to the whole command word.
static const CommandWord command_table[] = {
    {"ex", CMD_EXIT},       {"ym", CMD_YOUR_MOVE},   {"st", CMD_STOP},        {"tb", CMD_TAKE_BACK},
    {"un", CMD_UNDO},       {"wt", CMD_WHITE_CLOCK}, {"bt", CMD_BLACK_CLOCK}, {"tl", CMD_TIME_LIMIT},
    {"ml", CMD_MOVE_LIMIT}, {"ng", CMD_NEW_GAME},    {"cl", CMD_CLEAR},       {"po", CMD_POSITION},
    {"sq", CMD_SQUARE},     {"sa", CMD_SAVE},        {"lo", CMD_LOAD},        {"li", CMD_LIST},
    {"?", CMD_HELP},        {"he", CMD_HELP},        {"help", CMD_HELP},      {"??", CMD_FULL_HELP},
    {"db", CMD_STATISTICS}, {"tr", CMD_TRACE},       {"ev", CMD_EVALUATE},    {"an", CMD_ANALYSIS},
    {"bd", CMD_BOARD},      {"be", CMD_BEEP},        {"ez", CMD_EASY},        {"mk", CMD_MARK},
    {"sk", CMD_SKIP},       {"..", CMD_SKIP},        {"...", CMD_SKIP},       {"sm", CMD_SHOW_MOVES},
    {"ht", CMD_HASH},       {";", CMD_COMMENT},
};

static const char *const full_help[] = {
    "",
    "  AN [Y/N] ........ analysis",
    "  BD .............. show board",
    "  BT [seconds] .... black's clock",
    "  CL .............. clear board",
    "  DB [Y/N] ........ search statistics",
    "  EX .............. exit",
    "  EZ [Y/N] ........ easy mode (ponder off)",
    "  HT [positions] .. hash table size",
    "  LI [name] ....... list game (name.LST)",
    "  LO [name] ....... load game (name.POS)",
    "  ML [moves] ...... move limit",
    "  NG .............. new game",
    "  PO position ..... set position (Forsyth notation)",
    "  SA [name] ....... save game (name.POS)",
    "  SM .............. show legal moves",
    "  SQ sq=[p] ....... square=piece: SQ E1=K, SQ E8=k, SQ E5=, ...",
    "  TB .............. take back",
    "  TL [seconds] .... time limit",
    "  UN .............. undo move & reply",
    "  WT [seconds] .... white's clock",
    "  YM .............. your move!",
    "",
};

static const char *const short_help[] = {
    "",
    "Interactive commands:",
    "",
    "  NG ............. new game     YM ... your move!",
    "  TL [#seconds] .. time limit   TB ... take back",
    "  ML [#moves] .... move limit   BD ... show board",
    "  AN [Y/N] ....... analysis     EX ... exit",
    "",
    "Type '?\?' for a full list of interactive commands.",
    "",
    "--------------------------------------------------",
    "To run ZORNET as a WinBoard engine, add this line",
    "to your engine list:",
    "",
    "  ZORNET xboard [-h<mb hash>] [-r<resign score>]",
    "",
    "Questions, comments -> zornet@example.org",
    "",
};

// Sets or clears a game flag from a Y/N argument, or toggles it without one.
static void switch_flag(uint32_t flag, const char *argument, bool yes_means_off) {
    if (!argument) {
        game_flags ^= flag;
        return;
    }
    bool yes = toupper((unsigned char)argument[0]) == 'Y';
    if (yes != yes_means_off)
        game_flags |= flag;
    else
        game_flags &= ~flag;
}

// Takes a file name: an extension .POS or .PGN becomes current, the base is cut to 8 characters.
// A name with a directory in it is refused (false): game files stay in the working directory.
static bool take_file_name(const char *argument, bool with_extension) {
    if (strpbrk(argument, "/\\")) return false;
    char name[COMMENT_SIZE];
    copy_text(name, sizeof name, argument);
    if (with_extension) {
        for (int i = (int)strlen(name) - 1; i >= 1; i--) {
            if (name[i] != '.') continue;
            if (strcasecmp(name + i, ".POS") == 0 || strcasecmp(name + i, ".PGN") == 0)
                copy_text(file_ext, sizeof file_ext, name + i);
            name[i] = 0;
            break;
        }
    }
    if (strlen(name) > FILE_BASE_CHARS) name[FILE_BASE_CHARS] = 0;
    copy_text(file_base, sizeof file_base, name);
    return true;
}

// Edits one square from 'E1=K' (no piece after '=' empties it); CMD_SQUARE or 0.
static int edit_square(const char *argument) {
    const char *equals = nullptr;
    for (size_t i = 2; i < strlen(argument) && !equals; i++)
        if (argument[i] == '=') equals = argument + i;
    if (!equals) return 0;
    char letter = equals[-2], digit = equals[-1];
    if (!isalpha((unsigned char)letter) || !isdigit((unsigned char)digit)) return 0;
    int code = equals[1] ? letter_piece(equals[1], 1) : 0;
    return put_piece(code, square_of(letter, digit));
}

// Sets one side's clock from the argument; a missing or negative number changes nothing.
static void set_clock(int side_number, const char *argument) {
    long seconds;
    if (parse_number(argument, 0, MAX_CLOCK_SETTING, NUMBER_PREFIX, &seconds) == NUMBER_OK)
        clock_command((unsigned)seconds, side_number);
}

// Holds a command back until the running search has unwound; the code that ends the search
// (0 lets it run on).  Editing the board under a search would corrupt the game, and the
// search keeps its table until it ends.
static int hold(const char *word, const char *argument, int code) {
    char line[COMMENT_SIZE + 8];
    snprintf(line, sizeof line, "%s %s", word, argument);
    return defer_line(READ_BY_CONSOLE, line, code);
}

int command_code(const char *word) {
    for (const CommandWord &row : command_table)
        if (strcasecmp(word, row.word) == 0) return row.code;
    return 0;
}

int execute_command(const char *word, const char *argument) {
    // The word buffer; a word too long for it is no command and no move.
    if (!word || strlen(word) >= MOVE_WORD_SIZE) return 0;
    strcpy(move_word, word);
    int code = command_code(move_word);
    if (code == 0) return parse_move(move_word);
    // The commands carried out here; while a search runs, board edits and the table wait for its end.
    bool searching = (search_flags & SF_SEARCHING) != 0;
    long number;
    switch (code) {
    case CMD_WHITE_CLOCK:
    case CMD_BLACK_CLOCK:
        if (!argument) return CMD_SETTINGS;
        set_clock(code == CMD_WHITE_CLOCK ? 1 : 2, argument);
        return CMD_DONE;
    case CMD_TIME_LIMIT:
        if (!argument) return CMD_SETTINGS;
        if (parse_number(argument, 0, MAX_CLOCK_SETTING, NUMBER_PREFIX, &number) == NUMBER_OK) {
            level_seconds = (int)number;
            clock_command((unsigned)level_seconds, 1);
            clock_command((unsigned)level_seconds, 2);
        }
        return CMD_DONE;
    case CMD_MOVE_LIMIT:
        if (!argument) return CMD_SETTINGS;
        if (strncasecmp(argument, "ALL", 3) == 0)
            level_moves = SUDDEN_DEATH;
        else if (parse_number(argument, 1, SUDDEN_DEATH, NUMBER_PREFIX, &number) == NUMBER_OK)
            level_moves = (int)number;
        return CMD_DONE;
    case CMD_POSITION:
        if (!argument) return CMD_POSITION;
        if (searching) return hold(move_word, argument, code);
        return set_up_from_fen(argument, true);
    case CMD_SQUARE:
        if (!argument) return 0;
        if (searching) return hold(move_word, argument, code);
        return edit_square(argument);
    case CMD_SAVE:
    case CMD_LOAD:
    case CMD_LIST:
        // A refused name is no command: nothing is written or read under another name.
        if (argument && !take_file_name(argument, code != CMD_LIST)) return 0;
        return code;
    case CMD_STATISTICS:
        switch_flag(GF_POST, argument, false);
        return CMD_DONE;
    case CMD_ANALYSIS:
        switch_flag(GF_ANALYSIS, argument, false);
        return CMD_DONE;
    case CMD_BEEP:
        switch_flag(GF_BEEP, argument, false);
        return CMD_DONE;
    case CMD_EASY:
        switch_flag(GF_PONDER, argument, true);
        return CMD_DONE;
    case CMD_TRACE:
        return CMD_DONE;
    case CMD_HASH:
        if (!argument) return CMD_SETTINGS;
        if (parse_number(argument, LONG_MIN, LONG_MAX, NUMBER_PREFIX, &number) != NUMBER_OK) return CMD_DONE;
        if (searching)
            hold(move_word, argument, 0);
        else
            hash_allocate(number);
        return CMD_DONE;
    case CMD_COMMENT:
        if (argument) copy_text(game_comment, sizeof game_comment, argument);
        return CMD_DONE;
    default:
        return code;
    }
}

// Tells whether a character is white space (blank, tab, line end and the like).
static bool is_blank(char c) { return isspace((unsigned char)c) != 0; }

int parse_command(char *line) {
    // The word runs to the next white space.
    if (!line) return 0;
    while (is_blank(*line))
        line++;
    if (!*line) return 0;
    char *word = line;
    while (*line && !is_blank(*line))
        line++;
    // The argument is the rest without its line end.
    char *argument = nullptr;
    if (*line) {
        *line++ = 0;
        while (is_blank(*line))
            line++;
        if (*line) {
            argument = line;
            line[strcspn(line, "\r\n")] = 0;
        }
    }
    int code = execute_command(word, argument);
    return code == CMD_DONE ? 0 : code;
}

int console_line(char *line) {
    int code = parse_command(line);
    switch (code) {
    case CMD_BOARD:
        game_flags |= GF_SHOW_BOARD;
        show_board(0);
        code = 0;
        break;
    case CMD_HELP:
        show_help(0);
        code = 0;
        break;
    case CMD_FULL_HELP:
        show_help(1);
        code = 0;
        break;
    case CMD_SETTINGS:
        show_settings();
        code = 0;
        break;
    case CMD_SHOW_MOVES:
        show_moves();
        code = 0;
        break;
    case CMD_EVALUATE:
        show_evaluation();
        code = 0;
        break;
    case CMD_MARK:
        code = 0;
        break; // only the position-file loader marks moves
    default:
        break;
    }
    if (code != 0) return code;
    show_status(STATUS_REPEAT);
    return 0;
}

void show_help(int full) {
    if (full)
        for (const char *text : full_help)
            console_print("%s\n", text);
    else
        for (const char *text : short_help)
            console_print("%s\n", text);
}

void show_settings() {
    console_print("TL %d\nML %d\nWT %d\nBT %d\nHT %ld\n", level_seconds, level_moves,
                  (int)clock_command(CLOCK_QUERY, 1), (int)clock_command(CLOCK_QUERY, 2), hash_size);
}

void show_moves() {
    console_print("\n");
    if (ply_count[0] <= 1 && (move_stack[1]->flags & MF_NONE)) {
        console_print("No legal moves.");
    } else {
        int last_from = 0;
        bool last_capture = false;
        for (int slot = 1; slot <= ply_count[0]; slot++) {
            const MoveRecord *m = move_stack[slot];
            bool capture = m->captured != 0;
            if (m->from != last_from || capture != last_capture) {
                if (slot != 1) console_print("\n");
                console_print("%s%c", square_text(m->from), capture ? 'x' : '-');
                last_from = m->from;
                last_capture = capture;
            }
            console_print("%s ", square_text(m->to));
        }
    }
    console_print("\n\n");
}

void show_evaluation() {
    int score = evaluate(-INFINITE_SCORE, INFINITE_SCORE);
    console_print("%08X: %c%04X\n", hash_key, score >= 0 ? '+' : '-', score >= 0 ? score : -score);
}
