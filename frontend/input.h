// Input polling of standard input and the command file.
#pragma once

// Returns a code from the input or 0 (mode > 0: wait for a line; 0 or < 0: during a search).
int poll_input(int mode);
