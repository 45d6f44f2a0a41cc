// The words every floor shares: command codes, the flag words of the game,
// the search and its options, the sides the engine plays, the score scale,
// the game-stage weights and the opening class.
//
// A code is either a move (a move_stack slot of the ply-0 list, far below
// 0x4000) or a command code with bit 0x8000 set; the command codes are also
// the modes of new_position.  Nothing here includes any other file of the
// engine: every floor above reads these words directly.
#pragma once

#include <cstdint>

struct SideRecord;

// ---- Command codes (bit 0x8000 set; moves are move_stack slots) ------------
constexpr int CMD_NEW_GAME = 0x8002;
constexpr int CMD_YOUR_MOVE = 0x8003;
constexpr int CMD_TAKE_BACK = 0x8004;
constexpr int CMD_LIST = 0x8006;
constexpr int CMD_SAVE = 0x8007;
constexpr int CMD_LOAD = 0x8008;
constexpr int CMD_SQUARE = 0x800A;
constexpr int CMD_STATISTICS = 0x8015;
constexpr int CMD_BOARD = 0x8016;
constexpr int CMD_CLEAR = 0x8017;
constexpr int CMD_POSITION = 0x8018;
constexpr int CMD_SKIP = 0x8019;
constexpr int CMD_COMMENT = 0x801A;
constexpr int CMD_DONE = 0x801B;
constexpr int CMD_WHITE_CLOCK = 0x801C;
constexpr int CMD_BLACK_CLOCK = 0x801D;
constexpr int CMD_TIME_LIMIT = 0x801E;
constexpr int CMD_MOVE_LIMIT = 0x801F;
constexpr int CMD_HELP = 0x8020;
constexpr int CMD_FULL_HELP = 0x8021;
constexpr int CMD_ANALYSIS = 0x8024;
constexpr int CMD_BEEP = 0x8025;
constexpr int CMD_SETTINGS = 0x802A;
constexpr int CMD_MARK = 0x802D;
constexpr int CMD_EASY = 0x802F;
constexpr int CMD_EXIT = 0x8030;
constexpr int CMD_SHOW_MOVES = 0x8032;
constexpr int CMD_HASH = 0x8033;
constexpr int CMD_STOP = 0x8037;
constexpr int CMD_TRACE = 0x8038;
constexpr int CMD_UNDO = 0x8039;
constexpr int CMD_EVALUATE = 0x803B;
constexpr int CMD_PONDER_HIT =
    0x803C; // a GUI's "ponderhit": the running ponder search becomes the engine's own
constexpr int CMD_BIT = 0x8000;
constexpr int CODE_BITS = 0xC000; // a code with either bit is no move slot

// ---- game_flags -----------------------------------------------------------
constexpr uint32_t GF_ANALYSIS = 0x0001;
constexpr uint32_t GF_POST = 0x0002;
constexpr uint32_t GF_BEEP = 0x0010;
constexpr uint32_t GF_SHOW_BOARD = 0x0100;
constexpr uint32_t GF_BOOK = 0x0200;
constexpr uint32_t GF_SET_UP = 0x0400;
constexpr uint32_t GF_SELECTIVE = 0x0800;
constexpr uint32_t GF_PONDER = 0x1000;
constexpr uint32_t GF_START = 0x1A00; // book, selective and ponder on at start-up

// ---- search_flags ---------------------------------------------------------
constexpr uint32_t SF_ABORT = 0x0004;
constexpr uint32_t SF_PONDER_TIMEOUT = 0x0008;
constexpr uint32_t SF_PONDER_HIT = 0x0010;
constexpr uint32_t SF_PONDERING = 0x0020;
constexpr uint32_t SF_SEARCHING = 0x0080;
constexpr uint32_t SF_ANALYZE = 0x0100;

// ---- search_options -------------------------------------------------------
constexpr uint32_t SO_NULL_MOVE = 0x0010;
constexpr uint32_t SO_HASH = 0x0080;
constexpr uint32_t SO_FIRST_ONLY_ODD = 0x0100;
constexpr uint32_t SO_FIRST_ONLY_EVEN = 0x0200;
constexpr uint32_t SO_ASPIRATION = 0x0800;
constexpr uint32_t SO_START = 0x0900;

// ---- search_profile -------------------------------------------------------
// The steps of the strong profile.  Each is guarded by its bit inside the one search and
// evaluation; with no bit set (the default) both are the classic ones, byte for byte.
// SP_STRONG is the set that the strong profile turns on.
constexpr uint32_t SP_CHECK_EXTENSION = 0x0001; // a node in check searches one ply deeper
constexpr uint32_t SP_STATIC_NULL = 0x0002;     // a node far above beta near the leaves is cut
constexpr uint32_t SP_FUTILITY = 0x0004;        // no quiet move near the leaves that cannot reach alpha
constexpr uint32_t SP_LMP = 0x0008;             // no late quiet move near the leaves
constexpr uint32_t SP_LMR_TABLE = 0x0010;       // reductions by depth and move number with history
constexpr uint32_t SP_HISTORY = 0x0020;         // quiet moves by a history with failures, counter moves
constexpr uint32_t SP_SEE_PRUNING = 0x0040;     // no move near the leaves that loses material
constexpr uint32_t SP_NULL_DEPTH = 0x0080;      // null-move reduction by depth and margin
constexpr uint32_t SP_EVAL_WEIGHTS = 0x0100;    // evaluation terms weighed as fitted to games
constexpr uint32_t SP_QUIET_CHECKS = 0x0200;    // quiet checks only at the first quiescence level
constexpr uint32_t SP_DELTA = 0x0400;           // no quiescence capture that cannot reach alpha
constexpr uint32_t SP_EVERY_ROOT_MOVE = 0x1000; // no iteration searches its first root move alone
constexpr uint32_t SP_KNOWN_STEPS = 0x17FF;     // every step above (0x0800 was a deeper book, dropped)
constexpr uint32_t SP_STRONG =
    SP_STATIC_NULL | SP_FUTILITY | SP_LMP | SP_LMR_TABLE | SP_HISTORY | SP_SEE_PRUNING | SP_NULL_DEPTH;

// ---- Score scale ----------------------------------------------------------
constexpr int MATE_SCORE = 28734;
constexpr int INFINITE_SCORE = 28733;
constexpr int MATE_THRESHOLD = 28673;
constexpr int NEVER_RESIGN = -28733; // resign_threshold when the engine never resigns

// ---- Periods --------------------------------------------------------------
// The input test and the clock test each look once per this many calls during a search.
constexpr unsigned LOOK_PERIOD = 32768;

// ---- Globals --------------------------------------------------------------
extern uint32_t game_flags;
extern uint32_t search_flags;
extern uint32_t search_options;
extern uint32_t search_profile;
extern int engine_side;       // colour bits of the side(s) the engine plays
extern bool protocol_mode;    // a protocol (xboard, or UCI beside it) instead of the console
extern SideRecord *turn_side; // the side to move at the end of the last turn
extern int resign_threshold;  // the engine resigns a chosen move scored below this

// Game-stage weights (they add up to 4) and the recognised ending, measured by
// the evaluation once per turn, read by the search and cleared by new_position.
extern int stage_open;
extern int stage_middle;
extern int stage_end;
extern int ending_code;

// The opening class of the game position: cleared by new_position, set by the book, read by
// the evaluation set-up.
extern int opening_class;
constexpr int OPN_OPEN = 0x8000;   // lines that begin 1. e4
constexpr int OPN_CLOSED = 0x4000; // every other line, and the class outside the book
