// The xboard protocol handler.
#pragma once

// Handles one protocol line; returns a code or 0.
int protocol_command(const char *line);
