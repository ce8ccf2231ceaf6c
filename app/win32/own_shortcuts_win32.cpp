// SPDX-License-Identifier: MIT
#include "own_shortcuts_win32.h"

#include "button_shortcuts.h"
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

void askForButtonShortcut(Program& program, int button)
{
    // The inner lambda opens the capture dialog over the main window, and shortcutRefusal judges
    // each combination for this button before it is accepted. An empty result changes nothing.
    const auto combination = askForKey(program, [&program, button] {
        return askForShortcut(
            program.window->handle(), program.window->fonts(), buttonShortcutTitle(button),
            [&program, button](const hotkeys::KeyCombination& c) { return shortcutRefusal(program, button, c); });
    });
    if (combination)
        setButtonShortcut(program, button, *combination);
}

void askForMuteShortcut(Program& program)
{
    // The same flow as for a button, with muteShortcutRefusal checking against the mute shortcut's
    // rules.
    const auto combination = askForKey(program, [&program] {
        return askForShortcut(program.window->handle(), program.window->fonts(), hotkeys::kMuteMicrophoneDescription,
                              [&program](const hotkeys::KeyCombination& c) { return muteShortcutRefusal(program, c); });
    });
    if (combination)
        setMuteShortcut(program, *combination);
}

void tellElevatedFront(Program& program)
{
    // Callable from any thread: the balloon is shown on the window's thread, and nothing is shown
    // when there is no tray icon. program is captured by reference and must outlive the posted
    // call.
    postToWindowThread(program.window->handle(), [&program] {
        if (program.trayIcon)
            program.trayIcon->showBalloon(kElevatedFrontTitle, kElevatedFrontText);
    });
}

} // namespace app::win32
