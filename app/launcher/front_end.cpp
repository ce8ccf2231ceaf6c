// SPDX-License-Identifier: MIT
// The program: a thin front end that loads no toolkit. An action on the command line is carried out on the board
// that runs, over the session bus, and the process ends; without one, the sound board (a library beside the program,
// found through the program's run path) is loaded and run.
#include "client.h"
#include "command_line.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

constexpr const char* kBoardLibrary = "libqinglan-sfx-board.so";
constexpr const char* kBoardEntry = "qinglan_board_main";

} // namespace

int main(int argc, char** argv)
{
    const remote::CommandLine command = remote::parseCommandLine(std::vector<std::string>(argv, argv + argc));
    // An action talks to the board that runs and returns: no window, no sound system. Registering the shortcuts
    // with GNOME needs GIO, which only the board library carries, so that every other action starts as fast as it can.
    const bool boardNeeded = command.command == remote::Command::StartBoard ||
                             command.command == remote::Command::RegisterShortcuts ||
                             command.command == remote::Command::UnregisterShortcuts;
    if (!boardNeeded)
        return remote::runAction(command, stdout, stderr);

    void* board = dlopen(kBoardLibrary, RTLD_NOW | RTLD_GLOBAL);
    using Entry = int (*)(int, char**);
    const auto entry = board != nullptr ? reinterpret_cast<Entry>(dlsym(board, kBoardEntry)) : nullptr;
    if (entry == nullptr) {
        std::fprintf(stderr, "qinglan-sfx: cannot load the sound board (%s); reinstall the program.\n", dlerror());
        return remote::kExitNoBoard;
    }
    return entry(argc, argv);
}
