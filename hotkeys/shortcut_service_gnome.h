// SPDX-License-Identifier: MIT
#pragma once

#include "gnome_shortcut_rules.h"
#include "shortcut_service.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hotkeys {

// Global shortcuts as GNOME custom shortcuts: every bind() makes GNOME's entries of ours exactly the list given, so a
// sound button's own shortcut set or cleared in the board is written or removed at once. GNOME runs the program's
// command line on a press, which reaches the board over the session bus; nothing here watches the keyboard, so a key
// never plays twice. report hears each registration's outcome (keys refused, and by what).
class GnomeShortcutService final : public ShortcutService {
public:
    GnomeShortcutService(std::unique_ptr<gnome::ShortcutSettings> settings, std::string program,
                         std::function<void(const gnome::Registration&)> report);
    void bind(const std::vector<GlobalShortcut>& shortcuts) override;

private:
    std::unique_ptr<gnome::ShortcutSettings> m_settings;
    std::string m_program;
    std::function<void(const gnome::Registration&)> m_report;
    std::vector<std::string> m_written; // the ids of the last registration
};

} // namespace hotkeys
