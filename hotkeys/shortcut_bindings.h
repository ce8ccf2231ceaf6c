// SPDX-License-Identifier: MIT
#pragma once

#include "hotkey_table.h"
#include "shortcut_service.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hotkeys {

// The routines the window's controls run on a click; a shortcut runs the very same one.
struct ShortcutActions {
    std::function<void()> toggleWindow;       // 按钮91 (never shown)
    std::function<void(int clipId)> playClip; // 按钮1 to 按钮5
    std::function<void()> stop;               // 超级按钮1
};

enum class ShortcutKind { ToggleWindow, PlayClip, Stop };

struct ShortcutBinding {
    std::int32_t keyCode; // Windows virtual-key code, positive: fires when the key goes down
    ShortcutKind kind;
    int clipId; // only for PlayClip
};

// Fixed; registered in this order, so the rows get the ids 1000001 onward and the first starts the poll timer.
inline constexpr std::array<ShortcutBinding, 7> ShortcutBindings{{
    {121, ShortcutKind::ToggleWindow, 0}, // F10
    {116, ShortcutKind::PlayClip, 1},     // F5
    {117, ShortcutKind::PlayClip, 2},     // F6
    {118, ShortcutKind::PlayClip, 3},     // F7
    {119, ShortcutKind::PlayClip, 4},     // F8
    {120, ShortcutKind::PlayClip, 5},     // F9
    {115, ShortcutKind::Stop, 0},         // F4
}};

// The seven rows as global shortcuts, in the same order, with stable ids ("toggle-window", "play-clip-1".."5",
// "stop") and Chinese descriptions; clipCaption names a clip for its description ("播放 段子笑声").
std::vector<GlobalShortcut> shortcutList(const ShortcutActions& actions,
                                         const std::function<std::string(int clipId)>& clipCaption);

// The mute of the real microphone in the board's microphone. It has no key until the user gives one, so it is not
// among the fixed rows; the portal knows it by this id.
inline constexpr const char* kMuteMicrophoneId = "mute-microphone";
inline constexpr const char* kMuteMicrophoneDescription = "麦克风静音/取消静音";
GlobalShortcut muteMicrophoneShortcut(std::int32_t keyCode, std::int32_t modifiers, std::function<void()> toggleMute);

// Registers every row with no modifiers, no extra key and the default poll interval. The results are not kept:
// nothing ever refers to a binding by its id.
void registerShortcutBindings(HotkeyTable& table, const ShortcutActions& actions);

} // namespace hotkeys
