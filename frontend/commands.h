// Command codes and the game-wide flags and settings of the front end.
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

// ---- game_flags -----------------------------------------------------------
constexpr uint32_t GF_ANALYSIS = 0x0001;
constexpr uint32_t GF_POST = 0x0002;
constexpr uint32_t GF_BEEP = 0x0010;
constexpr uint32_t GF_SHOW_BOARD = 0x0100;
constexpr uint32_t GF_BOOK = 0x0200;
constexpr uint32_t GF_SET_UP = 0x0400;
constexpr uint32_t GF_SELECTIVE = 0x0800;
constexpr uint32_t GF_PONDER = 0x1000;

extern uint32_t game_flags;
extern int engine_side;
extern bool protocol_mode;
extern SideRecord *turn_side;
