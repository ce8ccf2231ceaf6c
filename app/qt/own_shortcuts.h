// SPDX-License-Identifier: MIT
#pragma once

#include "button_shortcuts.h"
#include "key_combination.h"

class QWidget;

namespace app {

struct Program;

// The rules of the shortcut list (binding, setting and clearing a button's or the mute's) are the board's
// (button_shortcuts.h); here are the Qt dialogs that ask for a key.

// "设置快捷键…": asks for a combination in a small dialog over parent; a combination given is stored and bound.
void askForButtonShortcut(QWidget* parent, Program& program, int button);
// "静音快捷键…": as askForButtonShortcut, for the mute.
void askForMuteShortcut(QWidget* parent, Program& program);

} // namespace app
