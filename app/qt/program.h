// SPDX-License-Identifier: MIT
#pragma once

#include "key_combination.h"
#include "shortcut_service.h"
#include "sound_board.h"

#include <functional>
#include <memory>
#include <vector>

namespace playback {
class BoardMicrophone;
}

namespace app {

class AddressOpener;
class MainWindow;

// The process-wide objects the window's handlers act on: the board's own (the player, the audio library, its files;
// see sound_board.h) and what only the Qt board has. main makes them once and hands them in, so a test can make its
// own.
struct Program : SoundBoard {
    hotkeys::ShortcutService* shortcuts = nullptr; // null: this run has no global shortcuts
    // Makes the shortcut service when start-up's last steps bind the shortcuts, if none was given: opening the
    // keyboard's display connection or asking the desktop's portal then stays off the window's way to the screen.
    std::function<std::unique_ptr<hotkeys::ShortcutService>()> makeShortcuts;
    AddressOpener* opener = nullptr;
    playback::BoardMicrophone* microphone = nullptr;     // the board's own microphone; none: this run has none
    std::vector<hotkeys::GlobalShortcut> fixedShortcuts; // F4-F10, bound with the buttons' own (see own_shortcuts.h)
    hotkeys::DesktopKeys desktopKeys; // the keys a desktop gave them (none while no desktop has a say). GUI thread only
    // The shortcuts are registered and the output device is open (start-up's last steps, which wait for the window's
    // first paint). GUI thread only.
    bool audioOpened = false;
    MainWindow* startupWindow = nullptr; // the window those steps fill in, while they are pending
};

} // namespace app
