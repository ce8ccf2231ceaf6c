// SPDX-License-Identifier: MIT
#include "own_shortcuts_win32.h"

#include "button_shortcuts.h"
#include "button_sound.h"
#include "gui_thread_win32.h"
#include "program_win32.h"
#include "shortcut_dialog_win32.h"

namespace app::win32 {

namespace {

constexpr const char* kElevatedFrontTitle = "以管理员身份运行的程序在前台";
constexpr const char* kElevatedFrontText =
    "Windows 不让本软件看到它的按键。它在前台时，F4-F10 和自定义快捷键改由系统热键接收，仍然有效，但这些键不再传给"
    "它。要让它也收到这些键，请以管理员身份运行本软件。";

} // namespace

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

void tellElevatedFront(Program& program)
{
    postToWindowThread(program.window->handle(), [&program] {
        if (program.trayIcon)
            program.trayIcon->showBalloon(kElevatedFrontTitle, kElevatedFrontText);
    });
}

} // namespace app::win32
