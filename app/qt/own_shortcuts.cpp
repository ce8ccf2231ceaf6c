// SPDX-License-Identifier: MIT
#include "own_shortcuts.h"

#include "program.h"
#include "shortcut_bindings.h"
#include "shortcut_dialog.h"

#include <optional>

namespace app {

namespace {

// The dialog's answer, asked with every shortcut silent (askForKey).
std::optional<hotkeys::KeyCombination> answer(Program& program, ShortcutDialog& dialog)
{
    return askForKey(program, [&dialog]() -> std::optional<hotkeys::KeyCombination> {
        // A rejected or closed dialog gives no combination, and the caller then stores nothing.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.combination();
    });
}

} // namespace

void askForButtonShortcut(QWidget* parent, Program& program, int button)
{
    // The refusal callback receives each combination the dialog is offered and returns the board's
    // reason for refusing it for this button, empty when it is allowed.
    ShortcutDialog dialog(
        QString::fromStdString(buttonShortcutTitle(button)),
        [&program, button](const hotkeys::KeyCombination& combination) {
            return QString::fromStdString(shortcutRefusal(program, button, combination));
        },
        parent);
    // Only a combination given through an accepted dialog is stored and bound.
    if (const auto combination = answer(program, dialog))
        setButtonShortcut(program, button, *combination);
}

void askForMuteShortcut(QWidget* parent, Program& program)
{
    // The same flow as for a button, with the mute's title, refusal rules and store.
    ShortcutDialog dialog(
        QString::fromUtf8(hotkeys::kMuteMicrophoneDescription),
        [&program](const hotkeys::KeyCombination& combination) {
            return QString::fromStdString(muteShortcutRefusal(program, combination));
        },
        parent);
    if (const auto combination = answer(program, dialog))
        setMuteShortcut(program, *combination);
}

} // namespace app
