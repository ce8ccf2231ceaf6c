// SPDX-License-Identifier: MIT
#pragma once

#include "key_combination.h"

#include <QString>

class QWidget;

namespace app {

struct Program;

// The section of 配置.ini that holds the sound buttons' own shortcuts: "按钮7=Ctrl+Alt+K".
inline constexpr const char* kShortcutSection = "快捷键";

// The one place where the program's global shortcuts are bound: the fixed ones, then every sound button's own,
// handed as one list to the shortcut service (the key poll forgets a key left out; the portal gets the new list).
// Nothing without a service. GUI thread only.
void bindShortcuts(Program& program);

// The global shortcut of a sound button's own combination: id "play-button-7", description "播放 按钮7 激烈掌声",
// running the very routine a click on the button runs.
hotkeys::GlobalShortcut buttonGlobalShortcut(Program& program, int button, const hotkeys::KeyCombination& combination);

// Gives button the combination (none: takes its own away) and binds the new list. Nothing is stored.
void bindButtonShortcut(Program& program, int button, const hotkeys::KeyCombination& combination);

// Why button may not have combination ("F5 已用于 播放 段子笑声"), or empty text when it may.
QString shortcutRefusal(const Program& program, int button, const hotkeys::KeyCombination& combination);

// Stores the combination in the settings file and binds it at once.
void setButtonShortcut(Program& program, int button, const hotkeys::KeyCombination& combination);
// Removes the stored combination and unbinds it.
void clearButtonShortcut(Program& program, int button);
bool hasButtonShortcut(const Program& program, int button);

// At start-up: reads every stored combination into program.buttonShortcuts (and the mute's into
// program.muteShortcut), for bindShortcuts to bind. One that names
// no key or is taken is left out with one line on stderr; the settings file is not touched.
void loadButtonShortcuts(Program& program);

// "设置快捷键…": asks for a combination in a small dialog over parent; a combination given is stored and bound.
void askForButtonShortcut(QWidget* parent, Program& program, int button);

// The microphone's mute shortcut, kept in the same section ("麦克风静音=Ctrl+Alt+M"): no key until the user gives
// one, then bound with the others (id "mute-microphone"), toggling the mute of the real microphone.
inline constexpr const char* kMuteShortcutKey = "麦克风静音";
// Why the mute shortcut may not have combination ("F5 已用于 播放 段子笑声"), or empty text when it may.
QString muteShortcutRefusal(const Program& program, const hotkeys::KeyCombination& combination);
// Stores and binds the combination; a refused one changes nothing. clearMuteShortcut removes it again.
void setMuteShortcut(Program& program, const hotkeys::KeyCombination& combination);
void clearMuteShortcut(Program& program);
// "静音快捷键…": as askForButtonShortcut, for the mute.
void askForMuteShortcut(QWidget* parent, Program& program);

// A sound button's caption without the key named in it ("段子笑声" for "段子笑声F5").
QString buttonCaption(int button);

} // namespace app
