// SPDX-License-Identifier: MIT
#pragma once

// The names in 配置.ini that more than one part of the program reads or writes, so that they cannot drift apart.

#include <string>

namespace playback {

// The sound buttons' own shortcuts and the microphone's mute: "按钮7=Ctrl+Alt+K", "麦克风静音=Ctrl+Alt+M". Both the
// board and the GNOME registration read them.
inline constexpr const char* kShortcutSection = "快捷键";
inline constexpr const char* kMuteShortcutKey = "麦克风静音";
inline std::string buttonShortcutKey(int button) { return "按钮" + std::to_string(button); }

} // namespace playback
