// SPDX-License-Identifier: MIT
#pragma once

namespace app::win32 {

struct Program;

// The rules of the shortcut list (binding, setting and clearing a button's shortcut) are the board's
// (button_shortcuts.h); here is the Win32 dialog that asks for a key.
// A program running as administrator came to the front for the first time in this run: a tray balloon says why the
// keys may not reach the board there, what the board does about it and what the user can do. From any thread.
void tellElevatedFront(Program& program);

// "设置快捷键…": asks for a combination in the capture dialog, with every shortcut silent while it is open; one given
// is stored in the settings file and bound at once.
void askForButtonShortcut(Program& program, int button);

// "静音快捷键…": the same for the microphone's mute, a global shortcut like a button's.
void askForMuteShortcut(Program& program);

// A program running as administrator came to the front for the first time in this run: a tray balloon says why the
// keys may not reach the board there, what the board does about it and what the user can do. From any thread.
void tellElevatedFront(Program& program);

} // namespace app::win32
