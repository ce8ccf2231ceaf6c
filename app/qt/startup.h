// SPDX-License-Identifier: MIT
#pragma once

#include "button_menu.h"
#include "key_combination.h"
#include "sound_board.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hotkeys {
class ShortcutService;
}
namespace playback {
class AudioApi;
class BoardMicrophone;
class ButtonSounds;
class Player;
} // namespace playback

namespace app {

class AddressOpener;
class MainWindow;

// The process-wide objects the window's handlers act on: the board's own (the player, the audio library, its files;
// see board.h) and what only the Qt board has. main makes them once and hands them in, so a test can make its own.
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

// The routines the controls run; a shortcut runs the very same one.
void playSoundButton(Program& program, int clipId);
void stopButtonClicked(Program& program);

// The hooks of the sound buttons' context menu, acting on program (own sounds, own shortcuts).
ButtonMenuHooks makeButtonMenuHooks(MainWindow& window, Program& program);

// Connects every handled event of the window to its handler: the sound buttons, the stop button, the slider, the
// device list, the links, the decorations and the close request.
void connectWindowEvents(MainWindow& window, Program& program);

// The program's skin. main puts it on before the window is built, so that no control is styled twice.
void applyStartupSkin();

// The start-up sequence, run once the window and all its controls exist and before the message loop starts. The tray
// icon and the steps that reach the sound system (the shortcuts, the device list, the output device) wait for the
// window's first paint, so that they do not hold up its appearance; a click that comes first runs them before it plays.
void onMainWindowReady(MainWindow& window, Program& program);
// Runs the steps that onMainWindowReady left for after the first paint, unless they have run. GUI thread only.
void finishStartup(Program& program);

// The close request: the audio output is released and the request is never refused.
void onMainWindowClosing(Program& program);

// The audio library file cannot be loaded or lacks a function: says so, naming both, and ends the program with
// status 1. On a thread other than the GUI thread the message is handed to the GUI thread and the call returns.
void reportLibraryFailure(const std::string& libraryFile, const std::string& function);

} // namespace app
