// The program's version, kept here alone: --version and the help text print it.
#pragma once

constexpr const char *ZORNET_VERSION = "0.1.0";
