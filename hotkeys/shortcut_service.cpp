// SPDX-License-Identifier: MIT
#include "shortcut_service.h"

#include <algorithm>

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

PollShortcutService::PollShortcutService(std::unique_ptr<KeyboardState> keyboard, PollTimerFactory& timers,
                                         ActionLauncher* launcher)
    : m_keyboard(std::move(keyboard)), m_table(m_keyboard.get(), timers, launcher)
{
}

void PollShortcutService::bind(const std::vector<GlobalShortcut>& shortcuts)
{
    std::vector<GlobalShortcut> pausable = shortcuts;
    for (GlobalShortcut& shortcut : pausable)
        shortcut.action = [action = std::move(shortcut.action), paused = m_paused] {
            if (!paused->load())
                action();
        };
    std::vector<std::int32_t> bound = registerShortcuts(m_table, pausable);
    for (std::int32_t id : m_bound)
        if (std::find(bound.begin(), bound.end(), id) == bound.end())
            m_table.unregisterHotkey(id);
    m_bound = std::move(bound);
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
