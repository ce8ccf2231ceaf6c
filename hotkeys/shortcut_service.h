// SPDX-License-Identifier: MIT
#pragma once

#include "hotkey_table.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hotkeys {

// One global shortcut as the program asks for it. A key poll watches keyCode and modifiers itself; a desktop that
// owns the keyboard (the global-shortcuts portal) is handed the id, the description and the key as a trigger
// suggestion, and the user there has the last word on the key.
struct GlobalShortcut {
    std::string id;             // stable across runs: the desktop remembers the user's choices under it
    std::string description;    // UTF-8, shown to the user by the desktop
    std::int32_t keyCode = 0;   // Windows virtual-key code, as HotkeyTable takes it
    std::int32_t modifiers = 0; // kModAlt | kModCtrl | kModShift | kModWin
    std::function<void()> action;
};

// The global shortcuts of one run, however the platform delivers them. bind() takes the whole list each time:
// adding shortcuts or changing one is a new list and another bind(). Every action starts on a thread of its own,
// once per press.
// The key a desktop gave each shortcut, by id, in the desktop's own words ("F5", "Ctrl+Alt+K"); "" where it gave
// none (another program holds the key, the user took it away, or the desktop did not take the shortcut at all).
using DesktopKeys = std::map<std::string, std::string>;

class ShortcutService {
public:
    virtual ~ShortcutService() = default;
    virtual void bind(const std::vector<GlobalShortcut>& shortcuts) = 0;
    // Told on the service's thread after each bind the desktop answered and whenever the desktop changes a key. Only
    // a service whose desktop has the last word on the keys tells anything; a key poll's keys are the ones asked for.
    virtual void setKeysListener(std::function<void(const DesktopKeys&)> listener) { (void)listener; }
    // While paused, the program's own key poll fires nothing: a dialog that asks the user for a key is being
    // answered, and its keys are the answer. A desktop that owns the keyboard keeps its shortcuts working.
    virtual void setPaused(bool paused) { (void)paused; }
};

// The trigger text of the shortcuts convention the portal uses ("F5", "CTRL+SHIFT+a"), or "" for a key it has no
// name for here; the desktop then lets the user pick one.
std::string portalTrigger(std::int32_t keyCode, std::int32_t modifiers);

// Registers each shortcut in the table in the list's order, with no extra key and the default poll interval; returns
// the entries' ids in the same order.
std::vector<std::int32_t> registerShortcuts(HotkeyTable& table, const std::vector<GlobalShortcut>& shortcuts);

} // namespace hotkeys
