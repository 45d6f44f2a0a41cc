// Invariant checker: recomputes every maintained set from the pieces on the board.
//
// The engine never calls it; the tests and the fuzz targets check the incremental state
// with it after the operations they drive.
#pragma once

// Returns true when both sides' sets, counters, the board arrays and both keys
// equal a recomputation from scratch.  On failure, describes the first
// difference in the buffer (when given).
bool position_is_ok(char *why = nullptr, int why_size = 0);
