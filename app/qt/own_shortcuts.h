// SPDX-License-Identifier: MIT
#pragma once

#include "button_shortcuts.h"
#include "key_combination.h"

class QWidget;

namespace app {

struct Program;

// The one place where the program's global shortcuts are bound: the fixed ones, then every sound button's own, then
// the microphone's mute, handed as one list to the shortcut service (the key poll forgets a key left out; the portal
// gets the new list). Nothing without a service. GUI thread only.
void bindShortcuts(Program& program);

// Gives button the combination (none: takes its own away) and binds the new list. Nothing is stored.
void bindButtonShortcut(Program& program, int button, const hotkeys::KeyCombination& combination);

// Stores the combination in the settings file and binds it at once; a refused one changes nothing.
void setButtonShortcut(Program& program, int button, const hotkeys::KeyCombination& combination);
// Removes the stored combination and unbinds it.
void clearButtonShortcut(Program& program, int button);
bool hasButtonShortcut(const Program& program, int button);

// "设置快捷键…": asks for a combination in a small dialog over parent; a combination given is stored and bound.
void askForButtonShortcut(QWidget* parent, Program& program, int button);

// The microphone's mute shortcut (id "mute-microphone", toggling the mute of the real microphone): stored and bound
// as a button's; a refused one changes nothing. clearMuteShortcut removes it again.
void setMuteShortcut(Program& program, const hotkeys::KeyCombination& combination);
void clearMuteShortcut(Program& program);
// "静音快捷键…": as askForButtonShortcut, for the mute.
void askForMuteShortcut(QWidget* parent, Program& program);

} // namespace app
