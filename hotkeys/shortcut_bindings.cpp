// SPDX-License-Identifier: MIT
#include "shortcut_bindings.h"

namespace hotkeys {

namespace {

// The engine hands every action its entry's id; the click routines take no such thing, so the adapters drop it.
HotkeyAction adapterFor(const ShortcutBinding& binding, const ShortcutActions& actions) {
    switch (binding.kind) {
    case ShortcutKind::ToggleWindow:
        return [toggle = actions.toggleWindow](std::intptr_t) { toggle(); };
    case ShortcutKind::PlayClip:
        return [play = actions.playClip, clip = binding.clipId](std::intptr_t) { play(clip); };
    case ShortcutKind::Stop:
        return [stop = actions.stop](std::intptr_t) { stop(); };
    }
    return {};
}

} // namespace

void registerShortcutBindings(HotkeyTable& table, const ShortcutActions& actions) {
    for (const ShortcutBinding& binding : ShortcutBindings)
        table.registerHotkey(adapterFor(binding, actions), binding.keyCode, 0, 0, 0);
}

} // namespace hotkeys
