// SPDX-License-Identifier: MIT
#pragma once

#include "shortcut_service.h"
#include "sound_board.h"

namespace app {

class AddressOpener;

// The process-wide objects the window's handlers act on: the board's own (the player, the audio library, its files,
// the shortcut service and the microphone; see sound_board.h) and what only the Qt board has. main makes them once and
// hands them in, so a test can make its own.
struct Program : SoundBoard {
    AddressOpener* opener = nullptr;
    hotkeys::DesktopKeys desktopKeys; // the keys a desktop gave them (none while no desktop has a say). GUI thread only
};

} // namespace app
