// SPDX-License-Identifier: MIT
#pragma once

#include "button_menu_model.h"
#include "main_window_win32.h"
#include "program_win32.h"
#include "tray_menu.h"

#include <string>

namespace app::win32 {

// What a sound button's context menu does in this window.
ButtonMenuHooks buttonMenuHooks(Program& program);

// The window's events wired to the board: the sound buttons and their menus, the stop button, the slider, the output
// list, the links, the visibility toggle, the pointer over the bare surface, the close request and the window's end.
WindowEvents windowEvents(Program& program);

// The tray icon's menu as it stands now: the real microphone's items (which one is passed through into the picked
// output, its mute, the levels, the mute's shortcut), 监听输出 ▸, then 显示/隐藏窗口, 停止播放, 退出 (退出 closes the
// window as its close box does).
std::vector<TrayMenuItem> trayMenu(Program& program);

// The start-up sequence, run once the window and its controls exist and before the message loop starts.
void onMainWindowReady(Program& program);

// The close request: the audio output is released and the request is never refused.
void onMainWindowClosing(Program& program);

// The audio library file cannot be loaded or lacks a function: a message box names both, and the program ends with
// status 1. From any thread.
void reportLibraryFailure(const std::string& libraryFile, const std::string& function);

} // namespace app::win32
