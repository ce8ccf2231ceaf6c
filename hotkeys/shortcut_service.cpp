// SPDX-License-Identifier: MIT
#include "shortcut_service.h"

namespace hotkeys {

std::string portalTrigger(std::int32_t keyCode, std::int32_t modifiers)
{
    const int key = keyNumber(keyCode);
    const bool function = key >= 0x70 && key <= 0x87; // F1..F24
    const bool letter = key >= 'A' && key <= 'Z';
    const bool digit = key >= '0' && key <= '9';
    if (!function && !letter && !digit)
        return {};

    std::string trigger;
    if (modifiers & kModCtrl)
        trigger.append("CTRL+");
    if (modifiers & kModAlt)
        trigger.append("ALT+");
    if (modifiers & kModShift)
        trigger.append("SHIFT+");
    if (modifiers & kModWin)
        trigger.append("LOGO+");
    if (function)
        trigger.append("F").append(std::to_string(key - 0x70 + 1));
    else // keysym names: letters in lower case
        trigger.push_back(static_cast<char>(letter ? key - 'A' + 'a' : key));
    return trigger;
}

std::vector<std::int32_t> registerShortcuts(HotkeyTable& table, const std::vector<GlobalShortcut>& shortcuts)
{
    // The table hands every action its entry's id; the click routines take no such thing, so the adapter drops it.
    std::vector<std::int32_t> ids;
    for (const GlobalShortcut& shortcut : shortcuts)
        ids.push_back(table.registerHotkey([action = shortcut.action](std::intptr_t) { action(); }, shortcut.keyCode,
                                           shortcut.modifiers, 0, 0));
    return ids;
}

} // namespace hotkeys
