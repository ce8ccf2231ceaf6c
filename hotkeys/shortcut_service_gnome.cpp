// SPDX-License-Identifier: MIT
#include "shortcut_service_gnome.h"

namespace hotkeys {

GnomeShortcutService::GnomeShortcutService(std::unique_ptr<gnome::ShortcutSettings> settings, std::string program,
                                           std::function<void(const gnome::Registration&)> report)
    : m_settings(std::move(settings)), m_program(std::move(program)), m_report(std::move(report))
{
}

// Each bind passes the whole list, plus the ids written by the previous bind, so the registration
// can drop our entries that are no longer listed.
void GnomeShortcutService::bind(const std::vector<GlobalShortcut>& shortcuts)
{
    std::vector<gnome::BoardShortcut> list;
    for (const GlobalShortcut& shortcut : shortcuts)
        list.push_back({shortcut.id, shortcut.description, shortcut.keyCode, shortcut.modifiers});
    const gnome::Registration registration = gnome::registerShortcuts(*m_settings, list, m_program, m_written);
    // Kept for the next bind's comparison; empty before the first one.
    m_written = registration.written;
    if (m_report)
        m_report(registration);
}

} // namespace hotkeys
