// Shared set-up of the fuzz targets: the engine started once per process, a fresh game
// as the program starts one, the invariant check that stops a run at the first broken
// position, and the bytes of an input as text.
//
// A target is one file holding LLVMFuzzerTestOneInput and one line in CMakeLists.txt;
// its seeds live in corpus/<name>/.
#pragma once

#include <cstddef>
#include <cstdint>

// Starts the engine once: settings, records and tables, no hash table (no target
// searches), the console output to /dev/null and a standard input that never ends.
void fuzz_start();
// Starts a new game as the main loop's first pass does, ply-0 list included.
void fuzz_new_game();
// Aborts, naming the step and the first difference, when a maintained set of the
// position differs from its recomputation.
void fuzz_check(const char *step);
// Aborts with the message when the condition is false.
void fuzz_expect(bool condition, const char *message);
// Copies the bytes into buffer as a text of at most size - 1 characters (cut at a NUL byte).
char *fuzz_text(const uint8_t *data, size_t n, char *buffer, size_t size);
// Copies the input's next line from *at (its line end left out) into buffer as fuzz_text
// does and moves *at past it; false when the input has no line left.
bool fuzz_next_line(const uint8_t *data, size_t size, size_t *at, char *buffer, size_t buffer_size);
