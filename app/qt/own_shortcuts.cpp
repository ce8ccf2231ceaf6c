// SPDX-License-Identifier: MIT
#include "own_shortcuts.h"

#include "board_microphone.h"
#include "program.h"
#include "shortcut_dialog.h"
#include "startup.h"

namespace app {

namespace {

// Whether the user gave a combination. The dialog's keys are the answer, not shortcuts: the key poll fires nothing
// while it is open (F10 would hide the window under it, a taken key would play its sound).
bool answered(Program& program, ShortcutDialog& dialog)
{
    if (program.shortcuts)
        program.shortcuts->setPaused(true);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (program.shortcuts)
        program.shortcuts->setPaused(false);
    return accepted;
}

} // namespace

void bindShortcuts(Program& program)
{
    if (!program.shortcuts)
        return;
    std::vector<hotkeys::GlobalShortcut> list =
        boardShortcuts(program, program.fixedShortcuts, [&program](int button) { playSoundButton(program, button); });
    if (program.muteShortcut.valid() && program.microphone)
        list.push_back(hotkeys::muteMicrophoneShortcut(program.muteShortcut.virtualKey, program.muteShortcut.modifiers,
                                                       [mic = program.microphone] { mic->toggleMuted(); }));
    program.shortcuts->bind(list);
}

void bindButtonShortcut(Program& program, int button, const hotkeys::KeyCombination& combination)
{
    if (combination.valid())
        program.buttonShortcuts[button] = combination;
    else
        program.buttonShortcuts.erase(button);
    bindShortcuts(program);
}

void setButtonShortcut(Program& program, int button, const hotkeys::KeyCombination& combination)
{
    if (storeButtonShortcut(program, button, combination))
        bindShortcuts(program);
}

void clearButtonShortcut(Program& program, int button)
{
    forgetButtonShortcut(program, button);
    bindShortcuts(program);
}

bool hasButtonShortcut(const Program& program, int button) { return program.buttonShortcuts.contains(button); }

void askForButtonShortcut(QWidget* parent, Program& program, int button)
{
    ShortcutDialog dialog(
        QString::fromStdString(buttonShortcutTitle(button)),
        [&program, button](const hotkeys::KeyCombination& combination) {
            return QString::fromStdString(shortcutRefusal(program, button, combination));
        },
        parent);
    if (answered(program, dialog))
        setButtonShortcut(program, button, dialog.combination());
}

void setMuteShortcut(Program& program, const hotkeys::KeyCombination& combination)
{
    if (storeMuteShortcut(program, combination))
        bindShortcuts(program);
}

void clearMuteShortcut(Program& program)
{
    forgetMuteShortcut(program);
    bindShortcuts(program);
}

void askForMuteShortcut(QWidget* parent, Program& program)
{
    ShortcutDialog dialog(
        QString::fromUtf8(hotkeys::kMuteMicrophoneDescription),
        [&program](const hotkeys::KeyCombination& combination) {
            return QString::fromStdString(muteShortcutRefusal(program, combination));
        },
        parent);
    if (answered(program, dialog))
        setMuteShortcut(program, dialog.combination());
}

} // namespace app
