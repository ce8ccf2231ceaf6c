// SPDX-License-Identifier: MIT
#include "shortcut_service_poll.h"

#include <algorithm>

namespace hotkeys {

PollShortcutService::PollShortcutService(std::unique_ptr<KeyboardState> keyboard, PollTimerFactory& timers,
                                         ActionLauncher* launcher)
    : m_keyboard(std::move(keyboard)), m_table(m_keyboard.get(), timers, launcher)
{
}

void PollShortcutService::bind(const std::vector<GlobalShortcut>& shortcuts)
{
    // Each action is wrapped to check the shared pause flag when it fires. The wrapper keeps its
    // own pointer to the flag, so setPaused() reaches keys that are already bound without another
    // bind.
    std::vector<GlobalShortcut> pausable = shortcuts;
    for (GlobalShortcut& shortcut : pausable)
        shortcut.action = [action = std::move(shortcut.action), paused = m_paused] {
            if (!paused->load())
                action();
        };
    std::vector<std::int32_t> bound = registerShortcuts(m_table, pausable);
    // Only ids from the last bind that are absent from the new result are unregistered; an id
    // present in both keeps its entry.
    for (std::int32_t id : m_bound)
        if (std::find(bound.begin(), bound.end(), id) == bound.end())
            m_table.unregisterHotkey(id);
    m_bound = std::move(bound);
}

} // namespace hotkeys
