// SPDX-License-Identifier: MIT
#pragma once

#include "key_combination.h"
#include "shortcut_service.h"

#include <functional>
#include <string>
#include <vector>

namespace app {

struct SoundBoard;

// The section of 配置.ini that holds the sound buttons' own shortcuts: "按钮7=Ctrl+Alt+K".
inline constexpr const char* kShortcutSection = "快捷键";
// The microphone's mute shortcut, kept in the same section ("麦克风静音=Ctrl+Alt+M"): no key until the user gives one.
inline constexpr const char* kMuteShortcutKey = "麦克风静音";

// A sound button's caption without the key named in it ("段子笑声" for "段子笑声F5"); empty for no such button.
std::string buttonCaption(int button);
// The button as the shortcut dialog names it: "按钮7 激烈掌声".
std::string buttonShortcutTitle(int button);

// Why button may not have combination ("F5 已用于 播放 段子笑声"), or empty text when it may.
std::string shortcutRefusal(const SoundBoard& board, int button, const hotkeys::KeyCombination& combination);
// The same for the microphone's mute.
std::string muteShortcutRefusal(const SoundBoard& board, const hotkeys::KeyCombination& combination);

// Stores the combination in the settings file and in board.buttonShortcuts; false, and nothing changes, when it names
// no key or is refused. Binding the new list is the caller's (each front end has its own shortcut service).
bool storeButtonShortcut(SoundBoard& board, int button, const hotkeys::KeyCombination& combination);
// Removes button's combination from the settings file and from board.buttonShortcuts.
void forgetButtonShortcut(SoundBoard& board, int button);
// As storeButtonShortcut and forgetButtonShortcut, for board.muteShortcut.
bool storeMuteShortcut(SoundBoard& board, const hotkeys::KeyCombination& combination);
void forgetMuteShortcut(SoundBoard& board);

// At start-up: reads every stored combination into board.buttonShortcuts and board.muteShortcut. One that names no
// key or is taken is left out with one line on stderr; the settings file is not touched, for the user to mend.
void loadOwnShortcuts(SoundBoard& board);

// The global shortcut of a sound button's own combination: id "play-button-7", description "播放 按钮7 激烈掌声".
hotkeys::GlobalShortcut buttonGlobalShortcut(int button, const hotkeys::KeyCombination& combination,
                                             std::function<void()> action);
// The list a front end binds: fixed (F4-F10), then every sound button's own shortcut, each running press(button).
std::vector<hotkeys::GlobalShortcut> boardShortcuts(const SoundBoard& board,
                                                    const std::vector<hotkeys::GlobalShortcut>& fixed,
                                                    const std::function<void(int button)>& press);

} // namespace app
