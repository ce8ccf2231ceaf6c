// SPDX-License-Identifier: MIT
#include "button_shortcuts.h"

#include "board_microphone.h"
#include "clip_catalogue.h"
#include "ini_file.h"
#include "shortcut_bindings.h"
#include "sound_board.h"

#include <cstdio>

namespace app {

namespace {

// This builds key names for the 快捷键 section; for example, button 7 gives "按钮7".
std::string buttonKey(int button) { return "按钮" + std::to_string(button); }

std::string takenByMute(const hotkeys::KeyCombination& combination)
{
    return hotkeys::combinationText(combination) + " 已用于 " + hotkeys::kMuteMicrophoneDescription;
}

// A stored combination that names no key or is taken stays in the file, for the user to mend; one line says so.
void reportIgnored(const std::string& key, const std::string& text, const hotkeys::KeyCombination& combination,
                   const std::string& refusal)
{
    // Refusal is computed only for valid combinations, so an invalid one gets the generic "not a
    // key" reason instead of the empty refusal.
    std::fprintf(stderr, "qinglan-sfx: [%s] %s=%s ignored: %s\n", kShortcutSection, key.c_str(), text.c_str(),
                 combination.valid() ? refusal.c_str() : "not a key with modifiers");
}

// This runs after every button's key has loaded, so a stored mute key is checked against them. If
// a button already holds the key, the button keeps it and the mute gets none.
void loadMuteShortcut(SoundBoard& board)
{
    const std::string text = playback::readIniValue(board.settingsFile, kShortcutSection, kMuteShortcutKey);
    // If there is no entry or the value is empty, the mute stays without a key and nothing is
    // reported.
    if (text.empty())
        return;
    const hotkeys::KeyCombination combination = hotkeys::parseCombination(text);
    const std::string refusal = combination.valid() ? muteShortcutRefusal(board, combination) : std::string();
    if (combination.valid() && refusal.empty())
        board.muteShortcut = combination;
    else
        reportIgnored(kMuteShortcutKey, text, combination, refusal);
}

} // namespace

std::string buttonCaption(int button)
{
    // Buttons are numbered 1 to kClipCount and the catalogue starts at 0, so button 1 reads row 0.
    if (button < 1 || button > assets::kClipCount)
        return {};
    const assets::ClipRow& row = assets::clipCatalogue()[button - 1];
    std::string_view caption = row.label;
    // A label loses its shortcut only when it ends exactly with that text: "段子笑声F5" with shortcut
    // "F5" becomes "段子笑声". An empty shortcut leaves the label whole.
    if (!row.shortcut.empty() && caption.ends_with(row.shortcut))
        caption.remove_suffix(row.shortcut.size());
    return std::string(caption);
}

std::string buttonShortcutTitle(int button) { return buttonKey(button) + " " + buttonCaption(button); }

std::string shortcutRefusal(const SoundBoard& board, int button, const hotkeys::KeyCombination& combination)
{
    // Buttons are checked before the mute shortcut, so when a button holds the key, the message
    // names that button.
    if (const auto owner = hotkeys::findShortcutOwner(combination, board.buttonShortcuts, button))
        return hotkeys::takenMessage(combination, *owner, buttonCaption);
    return board.muteShortcut == combination ? takenByMute(combination) : std::string();
}

std::string muteShortcutRefusal(const SoundBoard& board, const hotkeys::KeyCombination& combination)
{
    // This checks against every button's key; the mute holds only one combination, so it has
    // nothing of its own to pass over.
    const auto owner = hotkeys::findShortcutOwner(combination, board.buttonShortcuts);
    return owner ? hotkeys::takenMessage(combination, *owner, buttonCaption) : std::string();
}

bool storeButtonShortcut(SoundBoard& board, int button, const hotkeys::KeyCombination& combination)
{
    // Validity is tested first, so no refusal is built for a combination that names no key. When
    // this returns false, neither the file nor the map has been touched.
    if (!combination.valid() || !shortcutRefusal(board, button, combination).empty())
        return false;
    // The stored text comes from combinationText, which loadOwnShortcuts reads back with
    // parseCombination at the next start.
    playback::writeIniValue(board.settingsFile, kShortcutSection, buttonKey(button),
                            hotkeys::combinationText(combination));
    // operator[] inserts or replaces, so a new key for a button drops the button's previous one.
    board.buttonShortcuts[button] = combination;
    return true;
}

void forgetButtonShortcut(SoundBoard& board, int button)
{
    playback::removeIniValue(board.settingsFile, kShortcutSection, buttonKey(button));
    // Erasing a button that has no shortcut changes nothing.
    board.buttonShortcuts.erase(button);
}

bool storeMuteShortcut(SoundBoard& board, const hotkeys::KeyCombination& combination)
{
    if (!combination.valid() || !muteShortcutRefusal(board, combination).empty())
        return false;
    playback::writeIniValue(board.settingsFile, kShortcutSection, kMuteShortcutKey,
                            hotkeys::combinationText(combination));
    board.muteShortcut = combination;
    return true;
}

void forgetMuteShortcut(SoundBoard& board)
{
    playback::removeIniValue(board.settingsFile, kShortcutSection, kMuteShortcutKey);
    // After the reset, bindShortcuts adds the mute shortcut only while muteShortcut.valid() holds.
    board.muteShortcut = {};
}

void loadOwnShortcuts(SoundBoard& board)
{
    // Each accepted key enters the map before the next button is checked. If buttons 3 and 7 both
    // store F5, button 3 keeps it and button 7 is reported as taken.
    for (int button = 1; button <= assets::kClipCount; ++button) {
        const std::string text = playback::readIniValue(board.settingsFile, kShortcutSection, buttonKey(button));
        if (text.empty())
            continue;
        const hotkeys::KeyCombination combination = hotkeys::parseCombination(text);
        const std::string refusal = combination.valid() ? shortcutRefusal(board, button, combination) : std::string();
        if (combination.valid() && refusal.empty()) {
            board.buttonShortcuts[button] = combination;
            continue;
        }
        reportIgnored(buttonKey(button), text, combination, refusal);
    }
    loadMuteShortcut(board);
    std::fflush(stderr);
}

hotkeys::GlobalShortcut buttonGlobalShortcut(int button, const hotkeys::KeyCombination& combination,
                                             std::function<void()> action)
{
    hotkeys::GlobalShortcut shortcut;
    // The id differs for each button ("play-button-7"). The key code and modifiers are copied
    // straight from the combination.
    shortcut.id = "play-button-" + std::to_string(button);
    shortcut.description = "播放 " + buttonShortcutTitle(button);
    shortcut.keyCode = combination.virtualKey;
    shortcut.modifiers = combination.modifiers;
    shortcut.action = std::move(action);
    return shortcut;
}

std::vector<hotkeys::GlobalShortcut> boardShortcuts(const SoundBoard& board,
                                                    const std::vector<hotkeys::GlobalShortcut>& fixed,
                                                    const std::function<void(int button)>& press)
{
    // The fixed shortcuts are copied first, so they stay ahead of the buttons' own.
    std::vector<hotkeys::GlobalShortcut> list = fixed;
    for (const auto& [button, combination] : board.buttonShortcuts)
        list.push_back(buttonGlobalShortcut(button, combination, [press, button = button] { press(button); }));
    return list;
}

void bindShortcuts(SoundBoard& board)
{
    // Without a service (before finishStartup makes one), callers still change the map, but
    // nothing is bound.
    if (!board.shortcuts)
        return;
    std::vector<hotkeys::GlobalShortcut> list =
        boardShortcuts(board, board.fixedShortcuts, [&board](int button) { pressSoundButton(board, button); });
    // The mute shortcut joins only when it has a valid key and there is a microphone. Its action
    // holds a copy of board.microphone, not the board.
    if (board.muteShortcut.valid() && board.microphone)
        list.push_back(hotkeys::muteMicrophoneShortcut(board.muteShortcut.virtualKey, board.muteShortcut.modifiers,
                                                       [mic = board.microphone] { mic->toggleMuted(); }));
    // The whole list is handed over each time, so any shortcut left out of it is no longer bound.
    board.shortcuts->bind(list);
}

void bindButtonShortcut(SoundBoard& board, int button, const hotkeys::KeyCombination& combination)
{
    // Unlike setButtonShortcut, this neither checks for clashes nor writes the settings file.
    if (combination.valid())
        board.buttonShortcuts[button] = combination;
    else
        board.buttonShortcuts.erase(button);
    bindShortcuts(board);
}

void setButtonShortcut(SoundBoard& board, int button, const hotkeys::KeyCombination& combination)
{
    // This binds only on success, so a refused combination leaves the bound list unchanged.
    if (storeButtonShortcut(board, button, combination))
        bindShortcuts(board);
}

void clearButtonShortcut(SoundBoard& board, int button)
{
    // This rebinds even when the button had no shortcut to remove.
    forgetButtonShortcut(board, button);
    bindShortcuts(board);
}

bool hasButtonShortcut(const SoundBoard& board, int button) { return board.buttonShortcuts.contains(button); }

void setMuteShortcut(SoundBoard& board, const hotkeys::KeyCombination& combination)
{
    if (storeMuteShortcut(board, combination))
        bindShortcuts(board);
}

void clearMuteShortcut(SoundBoard& board)
{
    forgetMuteShortcut(board);
    bindShortcuts(board);
}

std::optional<hotkeys::KeyCombination> askForKey(SoundBoard& board,
                                                 const std::function<std::optional<hotkeys::KeyCombination>()>& ask)
{
    // Pausing and resuming bracket the call to ask. Without a service, ask still runs, just
    // without the pause.
    if (board.shortcuts)
        board.shortcuts->setPaused(true);
    const std::optional<hotkeys::KeyCombination> answer = ask();
    if (board.shortcuts)
        board.shortcuts->setPaused(false);
    return answer;
}

} // namespace app
