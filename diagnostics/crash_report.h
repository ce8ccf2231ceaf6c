// SPDX-License-Identifier: MIT
#pragma once

#include "log_file.h"

namespace diagnostics {

// Sends what the program prints on stderr into the log as well (and on to the original stderr, when the program was
// started with one). Call once, first thing, before the audio library is loaded, so that its lines go there too.
void captureStandardError(LogFile& log);

// From now on a crash (an unhandled exception on any thread, or std::terminate) writes a minidump into
// %LOCALAPPDATA%\qinglan-sfx\crashes and a line naming it into the log; the process then ends. The log lives for the
// rest of the process.
void startCrashReport(LogFile& log);

// For the tests only: with QL_CRASH_FOR_TEST=1 in the environment, a thread of the program crashes a second after
// this call (while start-up runs), so the crash path can be seen working.
void crashIfAskedForTest();

} // namespace diagnostics
