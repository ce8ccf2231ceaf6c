// SPDX-License-Identifier: MIT
// What the Win32 shortcut dialog shows for each key pressed in it, and which combination its OK may take: plain
// logic, run natively and under Wine.
#include "hotkey_table.h"
#include "shortcut_capture.h"

#include <gtest/gtest.h>

#include <string>

using namespace app::win32;
using hotkeys::kModAlt;
using hotkeys::kModCtrl;
using hotkeys::kModShift;
using hotkeys::kModWin;

namespace {

// Windows virtual-key codes written out as numbers, since the file includes no Windows header;
// letter keys are passed as their capital character, which is the same code.
constexpr std::int32_t kVkF5 = 0x74, kVkControl = 0x11, kVkShift = 0x10, kVkLeftWin = 0x5B, kVkRightAlt = 0xA5;
constexpr std::int32_t kVkCapsLock = 0x14, kVkImeProcess = 0xE5, kVkEscape = 0x1B, kVkReturn = 0x0D;

// The refusals of a board whose 按钮7 holds Ctrl+Alt+K, as the fixed bindings and a button's own shortcut word them.
std::string refusal(const hotkeys::KeyCombination& combination)
{
    // One button shortcut on the board: button 7 holds Ctrl+Alt+K. The refusal of plain F5 comes
    // from the fixed bindings that findShortcutOwner checks, not from this list.
    const hotkeys::ButtonShortcuts buttons{{7, {'K', kModCtrl | kModAlt}}};
    const auto owner = hotkeys::findShortcutOwner(combination, buttons, 12);
    // Caption for the clip a binding plays: clip 1 gets the first caption and any other id the
    // second, which is why F5's message names the first and button 7's message the second.
    const auto caption = [](int clipId) { return clipId == 1 ? std::string("段子笑声") : std::string("激烈掌声"); };
    // No owner gives an empty string, which captureKey takes as free. FreeCombination and
    // FixedKeyWithAModifierIsFree show this: their message is empty and their combination is
    // taken.
    return owner ? hotkeys::takenMessage(combination, *owner, caption) : std::string();
}

// One key press in the dialog: the key and the modifiers held with it, the text the dialog shows,
// the message shown under it, and whether OK may take the combination.
struct CaptureCase {
    std::string name;
    std::int32_t virtualKey;
    std::int32_t modifiers;
    std::string combination, message;
    bool taken;
};

class CaptureKey : public testing::TestWithParam<CaptureCase> {};

TEST_P(CaptureKey, ShowsTheCombinationAndWhyItIsRefused)
{
    const CaptureCase& c = GetParam();
    const CaptureState state = captureKey(c.virtualKey, c.modifiers, refusal);
    EXPECT_EQ(state.combination, c.combination);
    EXPECT_EQ(state.message, c.message);
    // A valid taken combination must be exactly the pressed key and modifiers. Modifiers alone,
    // refused combinations and unusable keys all leave it invalid.
    EXPECT_EQ(state.taken.valid(), c.taken);
    if (c.taken) {
        EXPECT_EQ(state.taken, (hotkeys::KeyCombination{c.virtualKey, c.modifiers}));
    }
}

// Each case reports under its own name, so the names must stay unique and be valid test names.
INSTANTIATE_TEST_SUITE_P(
    Dialog, CaptureKey,
    testing::Values(
        CaptureCase{"FreeCombination", 'J', kModCtrl | kModAlt, "Ctrl+Alt+J", "", true},
        CaptureCase{"KeyAlone", kVkReturn, 0, "Return", "", true},
        CaptureCase{"FixedKeyWithAModifierIsFree", kVkF5, kModCtrl, "Ctrl+F5", "", true},
        CaptureCase{"FixedKeyRefused", kVkF5, 0, "F5", "F5 已用于 播放 段子笑声，请换一个。", false},
        CaptureCase{"AnotherButtonsRefused", 'K', kModCtrl | kModAlt, "Ctrl+Alt+K",
                    "Ctrl+Alt+K 已用于 按钮7 激烈掌声，请换一个。", false},
        CaptureCase{"ModifiersAloneWaitForTheKey", kVkControl, kModCtrl | kModShift, "Ctrl+Shift+…", "", false},
        CaptureCase{"RightAltAlone", kVkRightAlt, kModAlt, "Alt+…", "", false},
        CaptureCase{"WinAlone", kVkLeftWin, kModWin, "Win+…", "", false},
        CaptureCase{"WinCombinationRefused", 'K', kModWin, "Win+K", "Windows 保留了 Win 键的组合，请换一个。", false},
        CaptureCase{"WinWithOthersRefused", kVkF5, kModCtrl | kModWin, "Ctrl+Win+F5",
                    "Windows 保留了 Win 键的组合，请换一个。", false},
        CaptureCase{"ShiftReleasedLeavesNothing", kVkShift, 0, "", "", false},
        CaptureCase{"LockKeyIsNoKey", kVkCapsLock, 0, "", "", false},
        CaptureCase{"KeyWithoutAName", kVkImeProcess, kModCtrl, "", "这个键不能用作快捷键，请换一个。", false},
        CaptureCase{"EscapeIsNoShortcut", kVkEscape, kModAlt, "", "这个键不能用作快捷键，请换一个。", false}),
    [](const testing::TestParamInfo<CaptureCase>& info) { return info.param.name; });

} // namespace
