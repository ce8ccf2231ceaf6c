// SPDX-License-Identifier: MIT
#pragma once

#include "hotkey_table.h"
#include "shortcut_service.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace hotkeys {

// The key poll (X11, Windows): the hotkey table polling a keyboard backend. A later bind() registers what is new,
// gives a key that is bound again its new action, and silences a key left out (its entry stays, unregistered).
class PollShortcutService final : public ShortcutService {
public:
    // keyboard may be null: the table then registers as usual but never fires. launcher as for HotkeyTable.
    PollShortcutService(std::unique_ptr<KeyboardState> keyboard, PollTimerFactory& timers,
                        ActionLauncher* launcher = nullptr);
    void bind(const std::vector<GlobalShortcut>& shortcuts) override;
    void setPaused(bool paused) override { m_paused->store(paused); }
    const HotkeyTable& table() const { return m_table; }

private:
    // Shared with the bound actions, which run on threads of their own.
    std::shared_ptr<std::atomic<bool>> m_paused = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<KeyboardState> m_keyboard;
    HotkeyTable m_table;
    std::vector<std::int32_t> m_bound; // the entries of the last bind()
};

} // namespace hotkeys
