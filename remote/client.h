// SPDX-License-Identifier: MIT
#pragma once

#include "command_line.h"

#include <cstdio>

namespace remote {

// The command line's client: carries out one parsed action on the board that runs, over the session bus (libdbus,
// no toolkit), printing to out and err, and returns the exit status. It constructs no window and never touches the
// sound system. Help, version and bad arguments are answered without the bus.
int runAction(const CommandLine& line, std::FILE* out, std::FILE* err);

} // namespace remote
