// SPDX-License-Identifier: MIT
#pragma once

#include "key_combination.h"
#include "shortcut_service.h"

#include <functional>
#include <optional>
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

// The one place where the board's global shortcuts are bound: the fixed ones, then every sound button's own, then the
// microphone's mute, handed as one list to the shortcut service (a key poll forgets a key left out; a portal gets the
// new list). Each button's shortcut runs the press routine. Nothing without a service. Thread of start-up only.
void bindShortcuts(SoundBoard& board);

// Gives button the combination (none: takes its own away) and binds the new list. Nothing is stored.
void bindButtonShortcut(SoundBoard& board, int button, const hotkeys::KeyCombination& combination);
// Stores the combination in the settings file and binds it at once; a refused one changes nothing.
void setButtonShortcut(SoundBoard& board, int button, const hotkeys::KeyCombination& combination);
// Removes the stored combination and unbinds it.
void clearButtonShortcut(SoundBoard& board, int button);
bool hasButtonShortcut(const SoundBoard& board, int button);
// The microphone's mute shortcut (id "mute-microphone", toggling the mute of the real microphone): stored and bound
// as a button's; a refused one changes nothing. clearMuteShortcut removes it again.
void setMuteShortcut(SoundBoard& board, const hotkeys::KeyCombination& combination);
void clearMuteShortcut(SoundBoard& board);

// Runs ask (a dialog that asks the user for a key; none: the user gave none) with every shortcut silent meanwhile:
// the keys pressed into it are the answer, not shortcuts (F10 would hide the window under it, a taken key would play
// its sound).
std::optional<hotkeys::KeyCombination> askForKey(SoundBoard& board,
                                                 const std::function<std::optional<hotkeys::KeyCombination>()>& ask);

} // namespace app
