// Debian's pgn-extract as the independent reader of the PGN records ZORNET writes.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/test_files.h"

// pgn-extract is the independent PGN reader: under CI (where .ci/run installs it) its absence
// fails the test; elsewhere the test is skipped with the reason.
#define REQUIRE_PGN_EXTRACT(path)                                                                            \
    std::string path = installed_program("pgn-extract");                                                     \
    if (path.empty()) {                                                                                      \
        if (getenv("CI")) FAIL() << "pgn-extract is not installed (.ci/run installs Debian's pgn-extract)";  \
        GTEST_SKIP() << "pgn-extract is not installed (apt-get install pgn-extract)";                        \
    }

// What pgn-extract made of a file: its diagnostics and the FEN it gives for the final position.
struct ExtractReport {
    std::string diagnostics, final_fen, output;
};

// Reads a file with the pgn-extract binary, silent but for errors, writing the final FEN after
// the last move; its log and output go into dir.  nulls lets it read "--" as a passed move.
ExtractReport extract(const std::string &binary, const std::string &dir, const std::string &file, bool nulls);
// Returns the first four fields of a FEN (placement, side, castling, en passant).
std::string four_fields(const std::string &fen);
// Returns the FEN of the game position less the two counters, as pgn-extract writes it with
// --nofauxep (an en-passant square only where the capture is legal).  Brings the side
// pointers and the ply-0 list up to date.
std::string engine_fen();
