// SPDX-License-Identifier: MIT
#pragma once

namespace app::win32 {

struct Program;

// The rules of the shortcut list (binding, setting and clearing a button's shortcut) are the board's
// (button_shortcuts.h); here is the Win32 dialog that asks for a key.

// "设置快捷键…": asks for a combination in the capture dialog, with every shortcut silent while it is open; one given
// is stored in the settings file and bound at once.
void askForButtonShortcut(Program& program, int button);

} // namespace app::win32
