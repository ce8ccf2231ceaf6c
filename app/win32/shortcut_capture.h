// SPDX-License-Identifier: MIT
#pragma once

#include "key_combination.h"

#include <cstdint>
#include <functional>
#include <string>

namespace app::win32 {

// Why a combination cannot be had ("F5 已用于 播放 段子笑声"), or empty text when it can.
using ShortcutRefusal = std::function<std::string(const hotkeys::KeyCombination&)>;

// What the shortcut dialog shows after a key went down, and what its OK would take.
struct CaptureState {
    std::string combination;       // "Ctrl+Alt+K"; "Ctrl+Alt+…" while only modifiers are down; "" before any key
    std::string message;           // why the key cannot be taken, "" when it can
    hotkeys::KeyCombination taken; // valid only when OK may take it
};

// Shift, Ctrl, Alt, the Win keys and the lock keys: held with a key, never a key of their own.
bool isModifierVirtualKey(std::int32_t virtualKey);

// A key went down (a Windows virtual key) with modifiers held (kModCtrl | kModAlt | kModShift | kModWin).
CaptureState captureKey(std::int32_t virtualKey, std::int32_t modifiers, const ShortcutRefusal& refusal);

} // namespace app::win32
