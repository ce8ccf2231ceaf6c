// SPDX-License-Identifier: MIT
#pragma once

#include "board_microphone.h"
#include "monitor_api.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

// One entry of the tray icon's context menu, as plain data: the Qt menu (tray_menu_wiring.cpp) only mirrors it.
struct TrayMenuItem {
    enum class Kind { Action, Toggle, Submenu, Separator };
    Kind kind = Kind::Action;
    std::string text; // UTF-8 caption
    bool enabled = true;
    bool checked = false; // Toggle only
    std::string toolTip;  // why an item is greyed, for one
    std::function<void()> run;
    std::vector<TrayMenuItem> items; // Submenu only
};

// The microphone as the menu shows it, read each time the menu opens.
struct TrayMenuState {
    bool hasMicrophone = true; // false: no microphone items (a front end without them)
    bool supported = true;     // false: the sound system has no room for the board's microphone
    // false: there is no microphone of the board's own to switch on and off (Windows, where the picked output, a
    // chat's cable, carries the real microphone with the effects): its item is left out.
    bool ownMicrophone = true;
    playback::MicrophoneSettings settings;
    std::vector<playback::RealSource> sources; // the real microphones there are now, in the server's order
    std::string muteShortcut;                  // "Ctrl+Alt+M", or the desktop's word for it; empty for none
    // The monitor output: the pick (empty: none), whether it plays, and the outputs to pick from. No menu for it
    // while hasMonitor is false.
    bool hasMonitor = false;
    std::string monitor;
    playback::MonitorState monitorState = playback::MonitorState::None;
    std::vector<std::string> outputs;
};

// What the items do; an empty hook greys its item.
struct TrayMenuHooks {
    std::function<void(bool on)> setEnabled;
    std::function<void(const std::optional<std::string>& source)> setSource; // as BoardMicrophone::setSource
    std::function<void(bool muted)> setMuted;
    std::function<void()> showLevels;
    std::function<void()> askMuteShortcut;
    std::function<void()> clearMuteShortcut;
    std::function<void()> toggleWindow;                        // 显示/隐藏窗口, where the icon's click is not it
    std::function<void()> stop;                                // 停止播放
    std::function<void()> quit;                                // 退出: as the window's close box
    std::function<void(const std::string& output)> setMonitor; // empty: none
};

inline constexpr const char* kMicrophoneItemText = "青岚音效 麦克风";
inline constexpr const char* kSourceMenuText = "混入的真实麦克风";
inline constexpr const char* kDefaultSourceText = "默认麦克风";
inline constexpr const char* kNoSourceText = "不混入麦克风";
inline constexpr const char* kMuteItemText = "麦克风静音";
inline constexpr const char* kLevelsItemText = "麦克风音量…";
inline constexpr const char* kMuteShortcutItemText = "静音快捷键…";
inline constexpr const char* kClearMuteShortcutItemText = "清除静音快捷键";
inline constexpr const char* kMonitorMenuText = "监听输出";
inline constexpr const char* kNoMonitorText = "不监听";
inline constexpr const char* kMonitorToolTip = "同时在此输出上监听：音效也在这里播放，你的声音不会";
// %1 is the output's name.
inline constexpr const char* kMonitorMissingToolTip = "监听输出“%1”未连接：音效只在所选输出上播放，接回后自动恢复监听";
inline constexpr const char* kNoMicrophoneReason =
    "没有 PipeWire 声音服务器，青岚音效 麦克风不可用：请按说明书“Into the voice chat”一节用 pactl 建立虚拟输出";

// The menu's items in their order, as they stand right now: the microphone's (greyed where the sound system cannot
// carry it), the monitor output's submenu, then the board's own (board_tray_menu.h), which work with or without
// either.
std::vector<TrayMenuItem> trayMenuItems(const TrayMenuState& state, const TrayMenuHooks& hooks);

} // namespace app
