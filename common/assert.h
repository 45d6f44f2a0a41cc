// Self-checks of the debug builds.
//
// ZORNET_ASSERT(cond) ends the program through fatal_error, naming the file, the
// line and the condition, when cond is false in a build without NDEBUG (Debug, and
// so the sanitizer build).  With NDEBUG (Release, RelWithDebInfo) it compiles to
// nothing and cond is not evaluated: the optimised engine runs as if it were absent.
#pragma once

#ifdef NDEBUG
#define ZORNET_ASSERT(cond) ((void)0)
#else
#define ZORNET_ASSERT(cond) ((cond) ? (void)0 : check_failed(__FILE__, __LINE__, #cond))
#endif

// ---- Operations -----------------------------------------------------------
// Reports a failed self-check as a fatal error: "*** ERROR in FILE:LINE: CONDITION ***".
[[noreturn]] void check_failed(const char *file, int line, const char *condition);
