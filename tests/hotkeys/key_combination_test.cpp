// SPDX-License-Identifier: MIT
#include "key_combination_qt.h"

#include <gtest/gtest.h>

#include <string>

using namespace hotkeys;

namespace {

// One table row: the Qt key and modifiers that go in, and the virtual key and modifier mask that
// combinationFromQtKey must give back.
struct QtKeyCase {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    std::int32_t virtualKey; // 0: not a shortcut key
    std::int32_t mask;
};

// GoogleTest finds this overload by argument lookup, so a failure report shows the case name
// instead of the struct's raw bytes.
void PrintTo(const QtKeyCase& c, std::ostream* os) { *os << c.name; }

class FromQtKey : public ::testing::TestWithParam<QtKeyCase> {};

// The two fields are checked separately, so a failure shows whether the key or the mask differs.
TEST_P(FromQtKey, GivesTheKeyThePollWatches)
{
    const QtKeyCase& c = GetParam();
    const KeyCombination combination = combinationFromQtKey(c.qtKey, c.modifiers);
    EXPECT_EQ(combination.virtualKey, c.virtualKey);
    EXPECT_EQ(combination.modifiers, c.mask);
}

constexpr auto kNone = Qt::NoModifier;
constexpr auto kKeypad = Qt::KeypadModifier;

// The rows expect the physical key, not the typed character: a shifted symbol gives its unshifted
// key, and the keypad modifier gives keypad keys even when NumLock turns them into Home or Clear.
// The lambda makes each row's name its test name, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    KeyCombination, FromQtKey,
    ::testing::Values(
        QtKeyCase{"CtrlAltLetter", Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, 'K', kModCtrl | kModAlt},
        QtKeyCase{"EveryModifier", Qt::Key_F12,
                  Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier, 0x7B, 15},
        QtKeyCase{"F24", Qt::Key_F24, kNone, 0x87, 0}, QtKeyCase{"Digit", Qt::Key_3, kNone, '3', 0},
        QtKeyCase{"ShiftedDigitIsItsKey", Qt::Key_Exclam, Qt::ShiftModifier, '1', kModShift},
        QtKeyCase{"ShiftedEightIsNotKeypadStar", Qt::Key_Asterisk, Qt::ShiftModifier, '8', kModShift},
        QtKeyCase{"ShiftedPunctuationIsItsKey", Qt::Key_Colon, Qt::ShiftModifier, 0xBA, kModShift},
        QtKeyCase{"PlusWithoutKeypadIsTheEqualsKey", Qt::Key_Plus, Qt::ShiftModifier, 0xBB, kModShift},
        QtKeyCase{"KeypadDigit", Qt::Key_7, kKeypad, 0x67, 0},
        QtKeyCase{"KeypadDigitWithNumLockOff", Qt::Key_Home, kKeypad, 0x67, 0},
        QtKeyCase{"KeypadFiveWithNumLockOff", Qt::Key_Clear, kKeypad, 0x65, 0},
        QtKeyCase{"KeypadPlus", Qt::Key_Plus, kKeypad | Qt::ControlModifier, 0x6B, kModCtrl},
        QtKeyCase{"KeypadDeleteIsDecimal", Qt::Key_Delete, kKeypad, 0x6E, 0},
        QtKeyCase{"KeypadEnterIsReturn", Qt::Key_Enter, kKeypad, 0x0D, 0},
        QtKeyCase{"HomeOutsideTheKeypad", Qt::Key_Home, kNone, 0x24, 0},
        QtKeyCase{"ShiftTabIsTab", Qt::Key_Backtab, Qt::ShiftModifier, 0x09, kModShift},
        QtKeyCase{"BareModifierIsNoKey", Qt::Key_Control, Qt::ControlModifier, 0, kModCtrl},
        QtKeyCase{"BareWinIsNoKey", Qt::Key_Super_L, Qt::MetaModifier, 0, kModWin},
        QtKeyCase{"ModifierPressCountsItself", Qt::Key_Shift, Qt::ControlModifier, 0, kModCtrl | kModShift},
        QtKeyCase{"EscIsNoKey", Qt::Key_Escape, kNone, 0, 0},
        QtKeyCase{"LetterOutsideTheTableIsNoKey", Qt::Key_Odiaeresis, kNone, 0, 0},
        QtKeyCase{"UnknownIsNoKey", Qt::Key_unknown, Qt::AltModifier, 0, kModAlt}),
    [](const auto& info) { return std::string(info.param.name); });

// Each virtual key from 1 to 255 is tried bare and with two modifier sets; whenever
// combinationText names it, parseCombination must give back the same combination.
TEST(KeyCombinationText, EveryKeyWithANameReadsBackAsItself)
{
    int named = 0;
    for (std::int32_t key = 1; key < 256; ++key) {
        for (std::int32_t mask : {0, kModCtrl | kModAlt, 15}) {
            const KeyCombination combination{key, mask};
            const std::string text = combinationText(combination);
            // An empty text means the key has no name, so there is nothing to read back.
            if (text.empty())
                continue;
            // Only the bare mask is counted, so each named key counts once however many masks it
            // reads back with.
            named += mask == 0;
            EXPECT_EQ(parseCombination(text), combination) << text;
        }
    }
    // Letters, digits, F1-F24, the keypad's 15 keys, 11 punctuation keys and 17 others.
    EXPECT_EQ(named, 26 + 10 + 24 + 15 + 11 + 17);
}

// A default-constructed combination is what parseCombination must return for text it rejects.
struct TextCase {
    const char* name;
    const char* text;
    KeyCombination combination; // invalid: the text names none
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ParseText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ParseText, ReadsWhatAUserOrEditorMightWrite)
{
    EXPECT_EQ(parseCombination(GetParam().text), GetParam().combination);
}

// Accepted text may use any case, any modifier order and surrounding blanks, including a carriage
// return. "Ctrl+Num+" shows that a final plus belonging to a key name is not read as a separator.
// A repeated modifier, a key before a modifier, a second key, or bytes that are not text all give
// the default combination.
INSTANTIATE_TEST_SUITE_P(
    KeyCombination, ParseText,
    ::testing::Values(TextCase{"Written", "Ctrl+Alt+K", {'K', 3}}, TextCase{"AnyOrderAnyCase", "alt+CTRL+k", {'K', 3}},
                      TextCase{"BlanksAround", " Shift+F5 \r", {0x74, kModShift}},
                      TextCase{"WinTwiceUnderTwoNames", "Meta+Super+1", {}}, TextCase{"Meta", "Meta+1", {'1', kModWin}},
                      TextCase{"KeyNameWithPlus", "Ctrl+Num+", {0x6B, kModCtrl}},
                      TextCase{"EqualsKey", "Alt+=", {0xBB, kModAlt}}, TextCase{"Empty", "", {}},
                      TextCase{"ModifierOnly", "Ctrl", {}}, TextCase{"TrailingPlus", "Ctrl+", {}},
                      TextCase{"RepeatedModifier", "Ctrl+ctrl+K", {}}, TextCase{"KeyFirst", "K+Ctrl", {}},
                      TextCase{"UnknownModifier", "Hyper+K", {}}, TextCase{"NoSuchFunctionKey", "F25", {}},
                      TextCase{"Esc", "Esc", {}}, TextCase{"TwoKeys", "Ctrl+K+L", {}},
                      TextCase{"NotText", "\xff\xfe", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// This stands in for the caption lookup that takeMessage receives: clip ids 1 and 7 get their own
// text, and every other id gets a shared fallback.
std::string caption(int clipId) { return clipId == 1 ? "段子笑声" : clipId == 7 ? "激烈掌声" : "其他"; }

struct OwnerCase {
    const char* name;
    KeyCombination wanted;
    int forButton;
    const char* message; // empty: free
};

void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class Owner : public ::testing::TestWithParam<OwnerCase> {};

// Buttons 7 and 9 hold Ctrl+Alt+K and virtual key 0x61. The asking button is passed as forButton,
// and an empty string stands for no owner.
TEST_P(Owner, TakenCombinationNamesItsHolder)
{
    const OwnerCase& c = GetParam();
    const ButtonShortcuts buttons{{7, {'K', kModCtrl | kModAlt}}, {9, {0x61, 0}}};
    const auto owner = findShortcutOwner(c.wanted, buttons, c.forButton);
    EXPECT_EQ(owner ? takenMessage(c.wanted, *owner, caption) : std::string(), c.message);
}

// F4, F5 and F10 are taken by fixed actions, but only without modifiers. A button never conflicts
// with its own combination, and a different modifier set is a different combination. Keypad 1
// (0x61) and digit 1 are also different combinations.
INSTANTIATE_TEST_SUITE_P(
    KeyCombination, Owner,
    ::testing::Values(OwnerCase{"FixedPlay", {0x74, 0}, 7, "F5 已用于 播放 段子笑声"},
                      OwnerCase{"FixedToggle", {0x79, 0}, 7, "F10 已用于 隐藏/显示窗口"},
                      OwnerCase{"FixedStop", {0x73, 0}, 0, "F4 已用于 停止播放"},
                      OwnerCase{"FixedKeyWithModifierIsFree", {0x74, kModCtrl}, 7, ""},
                      OwnerCase{"F3IsFree", {0x72, 0}, 7, ""},
                      OwnerCase{"OtherButton", {'K', kModCtrl | kModAlt}, 12, "Ctrl+Alt+K 已用于 按钮7 激烈掌声"},
                      OwnerCase{"ItsOwnButton", {'K', kModCtrl | kModAlt}, 7, ""},
                      OwnerCase{"OtherModifiers", {'K', kModCtrl | kModAlt | kModShift}, 12, ""},
                      OwnerCase{"KeypadDigitIsNotTheDigit", {'1', 0}, 12, ""},
                      OwnerCase{"KeypadDigit", {0x61, 0}, 12, "Num1 已用于 按钮9 其他"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
