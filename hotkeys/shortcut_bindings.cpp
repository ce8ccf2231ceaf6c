// SPDX-License-Identifier: MIT
#include "shortcut_bindings.h"

namespace hotkeys {

// Builds the seven rows' shortcuts. The case rows carry no words of their own; the description
// falls back to the clip number when clipCaption is empty, so clip 3 gives "播放 3".
std::vector<GlobalShortcut> shortcutList(const ShortcutActions& actions,
                                         const std::function<std::string(int clipId)>& clipCaption)
{
    std::vector<GlobalShortcut> list;
    for (const ShortcutBinding& binding : ShortcutBindings) {
        GlobalShortcut shortcut;
        shortcut.keyCode = binding.keyCode;
        switch (binding.kind) {
        case ShortcutKind::ToggleWindow:
            shortcut.id = "toggle-window";
            shortcut.description = "隐藏/显示窗口";
            shortcut.action = actions.toggleWindow;
            break;
        case ShortcutKind::PlayClip:
            shortcut.id = "play-clip-" + std::to_string(binding.clipId);
            shortcut.description =
                "播放 " + (clipCaption ? clipCaption(binding.clipId) : std::to_string(binding.clipId));
            // Captures a copy of playClip and this row's clip id, so the five play rows share one
            // routine and each passes its own number; F6 gives play(2).
            shortcut.action = [play = actions.playClip, clip = binding.clipId] { play(clip); };
            break;
        case ShortcutKind::Stop:
            shortcut.id = "stop";
            shortcut.description = "停止播放";
            shortcut.action = actions.stop;
            break;
        }
        list.push_back(std::move(shortcut));
    }
    return list;
}

GlobalShortcut muteMicrophoneShortcut(std::int32_t keyCode, std::int32_t modifiers, std::function<void()> toggleMute)
{
    // Brace order follows GlobalShortcut's fields: id, description, keyCode, modifiers, action.
    return {kMuteMicrophoneId, kMuteMicrophoneDescription, keyCode, modifiers, std::move(toggleMute)};
}

void registerShortcutBindings(HotkeyTable& table, const ShortcutActions& actions)
{
    // No caption function, so descriptions use clip numbers; the ids registerShortcuts returns are
    // dropped.
    registerShortcuts(table, shortcutList(actions, {}));
}

} // namespace hotkeys
