// Search state shared by every search Part: the score scale, the search flags
// and options, the ply counters and the principal variation.
#pragma once

#include <cstdint>

// ---- Score scale ----------------------------------------------------------
constexpr int MATE_SCORE = 28734;
constexpr int INFINITE_SCORE = 28733;
constexpr int MATE_THRESHOLD = 28673;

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

extern uint32_t search_flags;
extern uint32_t search_options;
extern int ply;
extern int root_ply;
extern int easy_depth;
