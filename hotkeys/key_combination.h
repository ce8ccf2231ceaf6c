// SPDX-License-Identifier: MIT
#pragma once

#include "shortcut_bindings.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace hotkeys {

// One key with the modifiers held with it, in the hotkey table's terms: a Windows virtual-key code and a modifier
// mask (kModAlt, kModCtrl, kModShift, kModWin).
struct KeyCombination {
    std::int32_t virtualKey = 0; // 0: no key
    std::int32_t modifiers = 0;

    bool valid() const { return virtualKey != 0; }
    bool operator==(const KeyCombination&) const = default;
};

// Whether a virtual key can be a shortcut's key: letters, digits, F1-F24 and the named keys of the text form.
bool isShortcutKey(std::int32_t virtualKey);

// "Ctrl+Alt+Shift+Win+K": the form stored in the settings file and shown to the user; empty for no key.
std::string combinationText(const KeyCombination& combination);
// The combination a text names: modifiers in any order and any case ("Meta" and "Super" for Win), then one key
// name as combinationText writes it. An invalid combination when the text names none.
KeyCombination parseCombination(std::string_view text);

// Who holds a combination: one of the fixed bindings (kind ToggleWindow, PlayClip with its clip, Stop) or the own
// shortcut of a sound button (kind PlayClip, ownButton set).
struct ShortcutOwner {
    ShortcutKind kind = ShortcutKind::PlayClip;
    int clipId = 0;
    bool ownButton = false;
};

// The sound buttons' own shortcuts, by button number (1..90). Lives on the GUI thread.
using ButtonShortcuts = std::map<int, KeyCombination>;

// The holder of combination other than button exceptButton (the button being given it), or none when it is free.
// The fixed bindings take their keys without modifiers only: Ctrl+F5 is free.
std::optional<ShortcutOwner> findShortcutOwner(const KeyCombination& combination, const ButtonShortcuts& buttons,
                                               int exceptButton = 0);

// "F5 已用于 播放 段子笑声", "Ctrl+Alt+K 已用于 按钮7 激烈掌声": why combination cannot be had. clipCaption gives a
// sound button's caption without any key named in it.
std::string takenMessage(const KeyCombination& combination, const ShortcutOwner& owner,
                         const std::function<std::string(int clipId)>& clipCaption);

} // namespace hotkeys
