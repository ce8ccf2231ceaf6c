// SPDX-License-Identifier: MIT
#pragma once

#include "board_link.h"

#include <optional>

namespace app::win32 {

struct Program;

// The program's command line, read before anything else is made. An action is carried out on the session's board and
// a start while a board runs shows that board; both print to the console or the redirected output that started the
// program, and give the exit status. None when this process is to be the session's board.
std::optional<int> runCommandLine(remote::BoardLink& link);

// The board's side: other processes' requests are served on the window's thread from now on, through the routines the
// controls run. Called once start-up has ended, so a request that comes sooner waits for it (link_client.h).
void serveRemoteControl(remote::BoardLink& link, Program& program);

} // namespace app::win32
