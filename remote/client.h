// SPDX-License-Identifier: MIT
#pragma once

#include "command_line.h"

#include <QDBusConnection>

#include <cstdio>

namespace remote {

// The command line's client: carries out one parsed action on the board that runs, over bus, printing to out and
// err, and returns the exit status. It constructs no window and never touches the sound system.
int runAction(const CommandLine& line, QDBusConnection bus, std::FILE* out, std::FILE* err);

// The entry for a command line with an action: a core application only, the session bus, runAction; ends the
// process with runAction's status.
[[noreturn]] void runClient(const CommandLine& line, int& argc, char** argv);

} // namespace remote
