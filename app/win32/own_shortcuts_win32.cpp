// SPDX-License-Identifier: MIT
#include "own_shortcuts_win32.h"

#include "button_shortcuts.h"
#include "button_sound.h"
#include "program_win32.h"
#include "shortcut_dialog_win32.h"

namespace app::win32 {

void bindShortcuts(Program& program)
{
    if (!program.shortcuts)
        return;
    program.shortcuts->bind(
        boardShortcuts(program, program.fixedShortcuts, [&program](int button) { playButtonSound(program, button); }));
}

void askForButtonShortcut(Program& program, int button)
{
    // The keys pressed into the dialog are the user's answer: while it is open no shortcut fires (F10 would hide the
    // window under it, a taken key would play its sound).
    if (program.shortcuts)
        program.shortcuts->setPaused(true);
    const auto combination = askForShortcut(
        program.window->handle(), program.window->fonts(), buttonShortcutTitle(button),
        [&program, button](const hotkeys::KeyCombination& c) { return shortcutRefusal(program, button, c); });
    if (program.shortcuts)
        program.shortcuts->setPaused(false);
    if (combination && storeButtonShortcut(program, button, *combination))
        bindShortcuts(program);
}

void clearButtonShortcut(Program& program, int button)
{
    forgetButtonShortcut(program, button);
    bindShortcuts(program);
}

} // namespace app::win32
