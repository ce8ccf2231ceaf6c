// SPDX-License-Identifier: MIT
#pragma once

#include "board_tray_menu.h"
#include "button_menu_model.h"
#include "combo_device_list_win32.h"
#include "decorations_win32.h"
#include "links_win32.h"
#include "main_window_win32.h"
#include "own_sounds_win32.h"
#include "shortcut_service.h"
#include "sound_board.h"
#include "tray_icon_win32.h"

#include <memory>
#include <string>
#include <vector>

namespace app::win32 {

// What the Win32 program is made of: the board and the window's helpers. main makes it once, for the process's life.
struct Program : SoundBoard {
    hotkeys::ShortcutService* shortcuts = nullptr;       // the key poll; none: no global shortcuts
    std::vector<hotkeys::GlobalShortcut> fixedShortcuts; // F4 - F10, bound before the buttons' own
    AddressOpener* opener = nullptr;
    MainWindow* window = nullptr;
    std::unique_ptr<Decorations> decorations;
    std::unique_ptr<ComboDeviceList> outputList;
    std::unique_ptr<TrayIcon> trayIcon;
    std::unique_ptr<OwnSoundButtons> ownSounds;
};

// What a sound button's context menu does in this window.
ButtonMenuHooks buttonMenuHooks(Program& program);

// The window's events wired to the board: the sound buttons and their menus, the stop button, the slider, the output
// list, the links, the visibility toggle, the pointer over the bare surface, the close request and the window's end.
WindowEvents windowEvents(Program& program);

// The tray icon's menu: 显示/隐藏窗口, 停止播放, 退出 (退出 closes the window as its close box does).
std::vector<BoardMenuEntry> trayMenuEntries(Program& program);

// The start-up sequence, run once the window and its controls exist and before the message loop starts.
void onMainWindowReady(Program& program);

// The close request: the audio output is released and the request is never refused.
void onMainWindowClosing(Program& program);

// The audio library file cannot be loaded or lacks a function: a message box names both, and the program ends with
// status 1. From any thread.
void reportLibraryFailure(const std::string& libraryFile, const std::string& function);

} // namespace app::win32
