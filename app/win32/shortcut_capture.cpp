// SPDX-License-Identifier: MIT
#include "shortcut_capture.h"

#include "hotkey_table.h"

namespace app::win32 {

namespace {

constexpr std::int32_t kVkLeftShift = 0xA0, kVkRightMenu = 0xA5; // the left/right variants of Shift, Ctrl, Alt
constexpr std::int32_t kVkCapsLock = 0x14, kVkNumLock = 0x90, kVkScrollLock = 0x91;

} // namespace

bool isModifierVirtualKey(std::int32_t virtualKey)
{
    using namespace hotkeys;
    return virtualKey == kVkShift || virtualKey == kVkControl || virtualKey == kVkAlt || virtualKey == kVkLeftWin ||
           virtualKey == kVkRightWin || (virtualKey >= kVkLeftShift && virtualKey <= kVkRightMenu) ||
           virtualKey == kVkCapsLock || virtualKey == kVkNumLock || virtualKey == kVkScrollLock;
}

CaptureState captureKey(std::int32_t virtualKey, std::int32_t modifiers, const ShortcutRefusal& refusal)
{
    if (isModifierVirtualKey(virtualKey)) {
        // Only modifiers so far: show them, waiting for the key ("Ctrl+Alt+…"; nothing while none is held).
        std::string held = hotkeys::combinationText({'A', modifiers});
        held.pop_back();
        return {held.empty() ? held : held + "…", {}, {}};
    }
    if (!hotkeys::isShortcutKey(virtualKey))
        return {{}, "这个键不能用作快捷键，请换一个。", {}};
    const hotkeys::KeyCombination combination{virtualKey, modifiers};
    const std::string text = hotkeys::combinationText(combination);
    // Windows keeps the Win key's combinations for itself (Win+D, Win+L, Win+Shift+S...) and hands most of them to
    // no program, so such a shortcut would seldom or never fire.
    if (modifiers & hotkeys::kModWin)
        return {text, "Windows 保留了 Win 键的组合，请换一个。", {}};
    const std::string why = refusal ? refusal(combination) : std::string();
    if (!why.empty())
        return {text, why + "，请换一个。", {}};
    return {text, {}, combination};
}

} // namespace app::win32
