// SPDX-License-Identifier: MIT
#include "own_shortcuts.h"

#include "board_microphone.h"
#include "clip_catalogue.h"
#include "ini_file.h"
#include "shortcut_dialog.h"
#include "startup.h"

#include <cstdio>
#include <string>

namespace app {

namespace {

// Button 7 gives "按钮7", which is both the key in the 快捷键 section and part of the shortcut's
// description.
std::string buttonKey(int button) { return "按钮" + std::to_string(button); }

std::string captionOf(int clipId) { return buttonCaption(clipId).toStdString(); }

QString takenByMute(const hotkeys::KeyCombination& combination)
{
    return QString::fromStdString(hotkeys::combinationText(combination)) + QStringLiteral(" 已用于 ") +
           QString::fromUtf8(hotkeys::kMuteMicrophoneDescription);
}

// A stored combination that names no key or is taken stays in the file, for the user to mend; one line says so.
void reportIgnored(const std::string& key, const std::string& text, const hotkeys::KeyCombination& combination,
                   const QString& refusal)
{
    // When the combination is not valid, the refusal text is not printed; the fixed reason is
    // printed instead. The raw stored text is shown as it was read.
    std::fprintf(stderr, "qinglan-sfx: [%s] %s=%s ignored: %s\n", kShortcutSection, key.c_str(), text.c_str(),
                 combination.valid() ? refusal.toUtf8().constData() : "not a key with modifiers");
}

// Runs after the buttons' combinations are loaded, so a clash is refused here and the button keeps
// the combination.
void loadMuteShortcut(Program& program)
{
    const std::string text = playback::readIniValue(program.settingsFile, kShortcutSection, kMuteShortcutKey);
    if (text.empty())
        return;
    const hotkeys::KeyCombination combination = hotkeys::parseCombination(text);
    const QString refusal = combination.valid() ? muteShortcutRefusal(program, combination) : QString();
    if (combination.valid() && refusal.isEmpty())
        program.muteShortcut = combination;
    else
        reportIgnored(kMuteShortcutKey, text, combination, refusal);
}

} // namespace

QString buttonCaption(int button)
{
    // Numbers outside 1..kClipCount give empty text.
    if (button < 1 || button > assets::kClipCount)
        return {};
    // The catalogue is zero-based, so button 1 is row 0.
    const assets::ClipRow& row = assets::clipCatalogue()[button - 1];
    std::string_view caption = row.label;
    // "段子笑声F5" with shortcut "F5" becomes "段子笑声". A label that does not end with its key is left
    // whole.
    if (!row.shortcut.empty() && caption.ends_with(row.shortcut))
        caption.remove_suffix(row.shortcut.size());
    return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

void bindShortcuts(Program& program)
{
    // Without a service nothing is bound, but program.buttonShortcuts still keeps its entries.
    if (!program.shortcuts)
        return;
    // The list is the fixed shortcuts first, then the buttons' in the map's order, then the mute.
    std::vector<hotkeys::GlobalShortcut> list = program.fixedShortcuts;
    for (const auto& [button, combination] : program.buttonShortcuts)
        list.push_back(buttonGlobalShortcut(program, button, combination));
    // The mute joins only when it has a valid combination and a microphone exists; the lambda
    // holds its own copy of the microphone pointer.
    if (program.muteShortcut.valid() && program.microphone)
        list.push_back(hotkeys::muteMicrophoneShortcut(program.muteShortcut.virtualKey, program.muteShortcut.modifiers,
                                                       [mic = program.microphone] { mic->toggleMuted(); }));
    program.shortcuts->bind(list);
}

hotkeys::GlobalShortcut buttonGlobalShortcut(Program& program, int button, const hotkeys::KeyCombination& combination)
{
    hotkeys::GlobalShortcut shortcut;
    shortcut.id = "play-button-" + std::to_string(button);
    shortcut.description = "播放 " + buttonKey(button) + " " + captionOf(button);
    shortcut.keyCode = combination.virtualKey;
    shortcut.modifiers = combination.modifiers;
    // The action holds program by reference, so program must outlive the binding.
    shortcut.action = [&program, button] { playSoundButton(program, button); };
    return shortcut;
}

void bindButtonShortcut(Program& program, int button, const hotkeys::KeyCombination& combination)
{
    // An invalid combination, such as the empty one clearButtonShortcut passes, removes the
    // button's entry instead.
    if (combination.valid())
        program.buttonShortcuts[button] = combination;
    else
        program.buttonShortcuts.erase(button);
    bindShortcuts(program);
}

QString shortcutRefusal(const Program& program, int button, const hotkeys::KeyCombination& combination)
{
    const auto owner = hotkeys::findShortcutOwner(combination, program.buttonShortcuts, button);
    if (owner)
        return QString::fromStdString(hotkeys::takenMessage(combination, *owner, captionOf));
    // The mute is checked only when no button owns the combination.
    return program.muteShortcut == combination ? takenByMute(combination) : QString();
}

QString muteShortcutRefusal(const Program& program, const hotkeys::KeyCombination& combination)
{
    // Only the buttons' combinations are checked, so giving the mute its current combination again
    // is never refused.
    const auto owner = hotkeys::findShortcutOwner(combination, program.buttonShortcuts);
    return owner ? QString::fromStdString(hotkeys::takenMessage(combination, *owner, captionOf)) : QString();
}

void setMuteShortcut(Program& program, const hotkeys::KeyCombination& combination)
{
    // An invalid or refused combination returns before anything is written or bound.
    if (!combination.valid() || !muteShortcutRefusal(program, combination).isEmpty())
        return;
    playback::writeIniValue(program.settingsFile, kShortcutSection, kMuteShortcutKey,
                            hotkeys::combinationText(combination));
    program.muteShortcut = combination;
    bindShortcuts(program);
}

void clearMuteShortcut(Program& program)
{
    // Removes the stored line, resets the field and binds the whole list again.
    playback::removeIniValue(program.settingsFile, kShortcutSection, kMuteShortcutKey);
    program.muteShortcut = {};
    bindShortcuts(program);
}

void askForMuteShortcut(QWidget* parent, Program& program)
{
    ShortcutDialog dialog(
        QString::fromUtf8(hotkeys::kMuteMicrophoneDescription),
        [&program](const hotkeys::KeyCombination& combination) { return muteShortcutRefusal(program, combination); },
        parent);
    // The dialog checks combinations through the refusal callback, but setMuteShortcut checks
    // again before storing.
    if (dialog.exec() == QDialog::Accepted)
        setMuteShortcut(program, dialog.combination());
}

void setButtonShortcut(Program& program, int button, const hotkeys::KeyCombination& combination)
{
    // As with the mute, a refused or invalid combination returns before the file is touched.
    if (!combination.valid() || !shortcutRefusal(program, button, combination).isEmpty())
        return;
    playback::writeIniValue(program.settingsFile, kShortcutSection, buttonKey(button),
                            hotkeys::combinationText(combination));
    bindButtonShortcut(program, button, combination);
}

void clearButtonShortcut(Program& program, int button)
{
    playback::removeIniValue(program.settingsFile, kShortcutSection, buttonKey(button));
    bindButtonShortcut(program, button, {});
}

bool hasButtonShortcut(const Program& program, int button) { return program.buttonShortcuts.contains(button); }

void loadButtonShortcuts(Program& program)
{
    // Buttons are read in number order, and each one is checked against those already loaded. If
    // 按钮3 and 按钮9 both store F5, 按钮3 keeps it and 按钮9 is reported.
    for (int button = 1; button <= assets::kClipCount; ++button) {
        const std::string text = playback::readIniValue(program.settingsFile, kShortcutSection, buttonKey(button));
        if (text.empty())
            continue;
        const hotkeys::KeyCombination combination = hotkeys::parseCombination(text);
        const QString refusal = combination.valid() ? shortcutRefusal(program, button, combination) : QString();
        if (combination.valid() && refusal.isEmpty()) {
            program.buttonShortcuts[button] = combination;
            continue;
        }
        reportIgnored(buttonKey(button), text, combination, refusal);
    }
    // The mute is loaded last, so it loses any clash with a button.
    loadMuteShortcut(program);
    // Flushes so the report lines written by reportIgnored reach stderr at once.
    std::fflush(stderr);
}

void askForButtonShortcut(QWidget* parent, Program& program, int button)
{
    // The dialog's title names the button and its caption, such as "按钮7 激烈掌声".
    ShortcutDialog dialog(
        QStringLiteral("按钮%1 %2").arg(button).arg(buttonCaption(button)),
        [&program, button](const hotkeys::KeyCombination& combination) {
            return shortcutRefusal(program, button, combination);
        },
        parent);
    if (dialog.exec() == QDialog::Accepted)
        setButtonShortcut(program, button, dialog.combination());
}

} // namespace app
