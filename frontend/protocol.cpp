// Placeholder until the protocol handler lands: protocol lines are read and
// copied to the log, and yield nothing.
#include "frontend/protocol.h"

int protocol_command(const char *) { return 0; }
