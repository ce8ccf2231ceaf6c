// SPDX-License-Identifier: MIT
#pragma once

namespace app::win32 {

struct Program;

// The one place where the program's global shortcuts are bound: the fixed ones, then every sound button's own,
// handed as one list to the shortcut service, which forgets a key left out. GUI thread only.
void bindShortcuts(Program& program);

// "设置快捷键…": asks for a combination in the capture dialog, with every shortcut silent while it is open; one given
// is stored in the settings file and bound at once.
void askForButtonShortcut(Program& program, int button);

// "清除快捷键": the stored combination goes, and its key is unbound.
void clearButtonShortcut(Program& program, int button);

// A program running as administrator came to the front for the first time in this run: a tray balloon says why the
// keys may not reach the board there, what the board does about it and what the user can do. From any thread.
void tellElevatedFront(Program& program);

} // namespace app::win32
