// SPDX-License-Identifier: MIT
#include "own_shortcuts_win32.h"

#include "button_shortcuts.h"
#include "program_win32.h"
#include "shortcut_dialog_win32.h"

namespace app::win32 {

void askForButtonShortcut(Program& program, int button)
{
    const auto combination = askForKey(program, [&program, button] {
        return askForShortcut(
            program.window->handle(), program.window->fonts(), buttonShortcutTitle(button),
            [&program, button](const hotkeys::KeyCombination& c) { return shortcutRefusal(program, button, c); });
    });
    if (combination)
        setButtonShortcut(program, button, *combination);
}

} // namespace app::win32
