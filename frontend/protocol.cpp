// The xboard protocol handler: a protocol line, already copied to the log by
// the input reader, yields no code.
#include "frontend/protocol.h"

int protocol_command(const char *) { return 0; }
