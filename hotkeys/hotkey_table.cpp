// SPDX-License-Identifier: MIT
#include "hotkey_table.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace hotkeys {

void ThreadActionLauncher::launch(const HotkeyAction& action, std::intptr_t id)
{
    try {
        std::thread(action, id).detach();
    } catch (const std::system_error&) {
        // No thread to be had: this firing is lost, and the entry stays latched until its key is let go.
    }
}

int keyNumber(std::int32_t code) { return static_cast<int>(std::llabs(static_cast<long long>(code)) & 0xFF); }

HotkeyTable::HotkeyTable(KeyboardState* keyboard, PollTimerFactory& timers, ActionLauncher* launcher)
    : m_keyboard(keyboard), m_timers(timers), m_launcher(launcher ? *launcher : m_threadLauncher)
{
}

HotkeyTable::~HotkeyTable() = default;

std::int32_t HotkeyTable::registerHotkey(HotkeyAction action, std::int32_t keyCode, std::int32_t modifiers,
                                         std::int32_t extraKey, std::int32_t pollIntervalMs)
{
    if (keyNumber(keyCode) == 0)
        return 0;

    // Plain equality on all three: 121 and -121 (or 121 and 377) are separate registrations on the same key.
    for (HotkeyEntry& entry : m_entries) {
        if (entry.keyCode == keyCode && entry.modifiers == modifiers && entry.extraKey == extraKey) {
            entry.action = std::move(action);
            return entry.id;
        }
    }

    // An extraKey such as 256 has no key number; it is stored as given, and the poll treats it as "no extra key"
    // (see pollKeys), so the registration still answers with an id the caller can rely on.
    const auto id = static_cast<std::int32_t>(kHotkeyIdBase + 1 + static_cast<std::int64_t>(m_entries.size()));
    m_entries.push_back(HotkeyEntry{id, std::move(action), keyCode, modifiers, extraKey, 0});

    if (!m_pollTimer) {
        // The first entry fixes the period for the life of the process; later intervals are ignored.
        m_pollTimer = m_timers.createPollTimer(kPollTimerId);
        m_pollTimer->start(pollIntervalMs > 0 ? pollIntervalMs : kDefaultPollIntervalMs, [this] { onPollTimer(); });
    }
    return id;
}

bool HotkeyTable::unregisterHotkey(std::int32_t id)
{
    // Ids are positions: removing the entry would hand its id to the next registration, so it only loses its
    // action. Its latch still follows the key, so a registration made while the key is held waits for a new press.
    const auto entry =
        std::find_if(m_entries.begin(), m_entries.end(), [id](const HotkeyEntry& e) { return e.id == id; });
    if (entry == m_entries.end())
        return false;
    entry->action = nullptr;
    return true;
}

void HotkeyTable::onPollTimer()
{
    const bool quiet = poll();
    if (!m_keyboard || !m_pollTimer)
        return;
    // While any key is involved (down, pressed since the last query, or an entry latched) the 10 ms poll runs on:
    // that is what the firing rules are defined on. A quiet keyboard with every latch clear, though, gives the
    // same snapshot and the same table on every further poll, so those polls are pure cost; instead the timer
    // sleeps until the keyboard reports news, and then polls at once, which also brings the action sooner than the
    // next tick would. The same news also brings the next poll forward while the period runs (another key held):
    // otherwise a press would wait up to a whole period there and not at all on a quiet keyboard. A keyboard that
    // cannot wake us keeps the plain period.
    const int fd = m_keyboard->wakeFd();
    if (fd < 0)
        return;
    if (!quiet)
        m_pollTimer->hurryWhenReadable(fd);
    else if (m_pollTimer->pauseUntilReadable(fd))
        m_keyboard->pollPaused();
}

void HotkeyTable::pollKeys() { poll(); }

bool HotkeyTable::poll()
{
    // One reading of the whole keyboard per poll: every entry is judged on the same instant.
    KeyStateSnapshot snapshot;
    if (m_keyboard)
        m_keyboard->readSnapshot(snapshot);

    const bool quietKeyboard =
        std::all_of(snapshot.words.begin(), snapshot.words.end(), [](std::int16_t word) { return word == 0; });

    const auto down = [&snapshot](int virtualKey) { return snapshot.word(virtualKey) < 0; };
    const std::int32_t held = (down(kVkAlt) ? kModAlt : 0) + (down(kVkControl) ? kModCtrl : 0) +
                              (down(kVkShift) ? kModShift : 0) + (down(kVkLeftWin) ? kModWin : 0);

    // Indexed, not iterated: an action run synchronously (tests) may register and grow the table.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        HotkeyEntry& entry = m_entries[i];
        const std::int16_t state = snapshot.word(keyNumber(entry.keyCode));
        const bool triggered = (entry.keyCode > 0 && state < 0) || (entry.keyCode < 0 && state > 0);
        if (!triggered) {
            entry.latched = 0;
            continue;
        }
        if (entry.latched)
            continue;
        // Latch before the modifier and extra-key checks: a press that fails them is used up, so putting the
        // modifiers right while the key is still held does not fire it; only a new press does.
        entry.latched = 1;
        if (entry.modifiers != held)
            continue;
        // An extra key without a key number (256, say) names no key of the snapshot: it counts as none.
        const int extra = keyNumber(entry.extraKey);
        if (extra != 0 && !down(extra))
            continue;
        if (!entry.action) // unregistered
            continue;
        const HotkeyAction action = entry.action; // a copy: a synchronous launcher's action may grow the table
        m_launcher.launch(action, entry.id);
    }
    return quietKeyboard &&
           std::none_of(m_entries.begin(), m_entries.end(), [](const HotkeyEntry& entry) { return entry.latched; });
}

} // namespace hotkeys
