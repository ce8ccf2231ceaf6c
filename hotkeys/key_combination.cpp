// SPDX-License-Identifier: MIT
#include "key_combination.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace hotkeys {

namespace {

// A key a shortcut may use: its virtual key, its name in the text form, and the Qt key that names it. A key may
// have several rows; the first row of a virtual key gives its name.
struct KeyRow {
    std::int32_t virtualKey;
    std::string_view name;
    int qtKey;
    bool keypad; // matched only with Qt::KeypadModifier (and rows without it only without it)
};

// clang-format off
constexpr KeyRow kNamedKeys[] = {
    {0x08, "Backspace", Qt::Key_Backspace, false}, {0x09, "Tab", Qt::Key_Tab, false},
    {0x09, "Tab", Qt::Key_Backtab, false}, {0x0D, "Return", Qt::Key_Return, false},
    {0x0D, "Return", Qt::Key_Enter, true}, {0x13, "Pause", Qt::Key_Pause, false},
    {0x20, "Space", Qt::Key_Space, false}, {0x21, "PgUp", Qt::Key_PageUp, false},
    {0x22, "PgDown", Qt::Key_PageDown, false}, {0x23, "End", Qt::Key_End, false},
    {0x24, "Home", Qt::Key_Home, false}, {0x25, "Left", Qt::Key_Left, false}, {0x26, "Up", Qt::Key_Up, false},
    {0x27, "Right", Qt::Key_Right, false}, {0x28, "Down", Qt::Key_Down, false},
    {0x2C, "Print", Qt::Key_Print, false}, {0x2D, "Ins", Qt::Key_Insert, false},
    {0x2E, "Del", Qt::Key_Delete, false}, {0x5D, "Menu", Qt::Key_Menu, false},
    // The keypad: its digits with NumLock on, and the same keys with NumLock off, as the poll counts them.
    {0x6A, "Num*", Qt::Key_Asterisk, true}, {0x6B, "Num+", Qt::Key_Plus, true},
    {0x6D, "Num-", Qt::Key_Minus, true}, {0x6E, "Num.", Qt::Key_Period, true}, {0x6E, "Num.", Qt::Key_Comma, true},
    {0x6E, "Num.", Qt::Key_Delete, true}, {0x6F, "Num/", Qt::Key_Slash, true},
    {0x60, "Num0", Qt::Key_Insert, true}, {0x61, "Num1", Qt::Key_End, true}, {0x62, "Num2", Qt::Key_Down, true},
    {0x63, "Num3", Qt::Key_PageDown, true}, {0x64, "Num4", Qt::Key_Left, true},
    {0x65, "Num5", Qt::Key_Clear, true}, {0x66, "Num6", Qt::Key_Right, true}, {0x67, "Num7", Qt::Key_Home, true},
    {0x68, "Num8", Qt::Key_Up, true}, {0x69, "Num9", Qt::Key_PageUp, true},
    // Punctuation keys by their unshifted symbol, then by their shifted one (US layout).
    {0xBA, ";", Qt::Key_Semicolon, false}, {0xBB, "=", Qt::Key_Equal, false}, {0xBC, ",", Qt::Key_Comma, false},
    {0xBD, "-", Qt::Key_Minus, false}, {0xBE, ".", Qt::Key_Period, false}, {0xBF, "/", Qt::Key_Slash, false},
    {0xC0, "`", Qt::Key_QuoteLeft, false}, {0xDB, "[", Qt::Key_BracketLeft, false},
    {0xDC, "\\", Qt::Key_Backslash, false}, {0xDD, "]", Qt::Key_BracketRight, false},
    {0xDE, "'", Qt::Key_Apostrophe, false},
    {0xBA, ";", Qt::Key_Colon, false}, {0xBB, "=", Qt::Key_Plus, false}, {0xBC, ",", Qt::Key_Less, false},
    {0xBD, "-", Qt::Key_Underscore, false}, {0xBE, ".", Qt::Key_Greater, false},
    {0xBF, "/", Qt::Key_Question, false}, {0xC0, "`", Qt::Key_AsciiTilde, false},
    {0xDB, "[", Qt::Key_BraceLeft, false}, {0xDC, "\\", Qt::Key_Bar, false},
    {0xDD, "]", Qt::Key_BraceRight, false}, {0xDE, "'", Qt::Key_QuoteDbl, false},
    // The digit keys by their shifted symbols (US layout).
    {'1', "1", Qt::Key_Exclam, false}, {'2', "2", Qt::Key_At, false}, {'3', "3", Qt::Key_NumberSign, false},
    {'4', "4", Qt::Key_Dollar, false}, {'5', "5", Qt::Key_Percent, false},
    {'6', "6", Qt::Key_AsciiCircum, false}, {'7', "7", Qt::Key_Ampersand, false},
    {'8', "8", Qt::Key_Asterisk, false}, {'9', "9", Qt::Key_ParenLeft, false},
    {'0', "0", Qt::Key_ParenRight, false},
};
// clang-format on

constexpr std::int32_t kVkF1 = 0x70;
constexpr int kFunctionKeys = 24;

struct ModifierName {
    std::int32_t mask;
    std::string_view name;
};
// The order of the text form.
constexpr std::array<ModifierName, 4> kModifierNames{{
    {kModCtrl, "Ctrl"},
    {kModAlt, "Alt"},
    {kModShift, "Shift"},
    {kModWin, "Win"},
}};

std::string functionKeyName(int n)
{
    std::string name = "F"; // appended, not "F" + ...: GCC 12 warns wrongly on that form
    name += std::to_string(n);
    return name;
}

std::string keyName(std::int32_t virtualKey)
{
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return std::string(1, static_cast<char>(virtualKey));
    if (virtualKey >= kVkF1 && virtualKey < kVkF1 + kFunctionKeys)
        return functionKeyName(virtualKey - kVkF1 + 1);
    for (const KeyRow& row : kNamedKeys)
        if (row.virtualKey == virtualKey)
            return std::string(row.name);
    return {};
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::int32_t keyFromName(std::string_view name)
{
    if (name.size() == 1) {
        const auto c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return c;
    }
    for (int n = 1; n <= kFunctionKeys; ++n)
        if (equalsIgnoringCase(name, functionKeyName(n)))
            return kVkF1 + n - 1;
    for (const KeyRow& row : kNamedKeys)
        if (equalsIgnoringCase(name, row.name))
            return row.virtualKey;
    return 0;
}

} // namespace

bool isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

KeyCombination combinationFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    KeyCombination combination;
    combination.modifiers =
        (modifiers & Qt::AltModifier ? kModAlt : 0) | (modifiers & Qt::ControlModifier ? kModCtrl : 0) |
        (modifiers & Qt::ShiftModifier ? kModShift : 0) | (modifiers & Qt::MetaModifier ? kModWin : 0);
    // A modifier key's own press may not count itself among the modifiers held (X reports the state before it).
    switch (qtKey) {
    case Qt::Key_Control:
        combination.modifiers |= kModCtrl;
        break;
    case Qt::Key_Alt:
        combination.modifiers |= kModAlt;
        break;
    case Qt::Key_Shift:
        combination.modifiers |= kModShift;
        break;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        combination.modifiers |= kModWin;
        break;
    default:
        break;
    }
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        combination.virtualKey = 0x60 + (qtKey - Qt::Key_0);
    else if (!keypad && ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)))
        combination.virtualKey = qtKey; // Qt's letters and digits are their ASCII codes, as are the virtual keys
    else if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + kFunctionKeys)
        combination.virtualKey = kVkF1 + (qtKey - Qt::Key_F1);
    else
        for (const KeyRow& row : kNamedKeys)
            if (row.qtKey == qtKey && row.keypad == keypad) {
                combination.virtualKey = row.virtualKey;
                break;
            }
    return combination;
}

std::string combinationText(const KeyCombination& combination)
{
    const std::string key = keyName(combination.virtualKey);
    if (key.empty())
        return {};
    std::string text;
    for (const ModifierName& m : kModifierNames)
        if (combination.modifiers & m.mask)
            text.append(m.name).append("+");
    return text + key;
}

KeyCombination parseCombination(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);

    // Modifier names are taken off the front one by one, so key names that hold a "+" ("Num+", "=") stay whole.
    static constexpr std::array<ModifierName, 6> kReadNames{{
        {kModCtrl, "Ctrl+"},
        {kModAlt, "Alt+"},
        {kModShift, "Shift+"},
        {kModWin, "Win+"},
        {kModWin, "Meta+"},
        {kModWin, "Super+"},
    }};
    KeyCombination combination;
    for (bool found = true; found;) {
        found = false;
        for (const ModifierName& m : kReadNames) {
            if (text.size() > m.name.size() && equalsIgnoringCase(text.substr(0, m.name.size()), m.name)) {
                if (combination.modifiers & m.mask)
                    return {}; // "Ctrl+Ctrl+K" is no combination anyone wrote on purpose
                combination.modifiers |= m.mask;
                text.remove_prefix(m.name.size());
                found = true;
            }
        }
    }
    combination.virtualKey = keyFromName(text);
    return combination.valid() ? combination : KeyCombination{};
}

std::optional<ShortcutOwner> findShortcutOwner(const KeyCombination& combination, const ButtonShortcuts& buttons,
                                               int exceptButton)
{
    if (combination.modifiers == 0)
        for (const ShortcutBinding& binding : ShortcutBindings)
            if (binding.keyCode == combination.virtualKey)
                return ShortcutOwner{binding.kind, binding.clipId, false};
    for (const auto& [button, held] : buttons)
        if (button != exceptButton && held == combination)
            return ShortcutOwner{ShortcutKind::PlayClip, button, true};
    return std::nullopt;
}

std::string takenMessage(const KeyCombination& combination, const ShortcutOwner& owner,
                         const std::function<std::string(int clipId)>& clipCaption)
{
    std::string what;
    switch (owner.kind) {
    case ShortcutKind::ToggleWindow:
        what = "隐藏/显示窗口";
        break;
    case ShortcutKind::Stop:
        what = "停止播放";
        break;
    case ShortcutKind::PlayClip:
        what = owner.ownButton ? "按钮" + std::to_string(owner.clipId) + " " + clipCaption(owner.clipId)
                               : "播放 " + clipCaption(owner.clipId);
        break;
    }
    return combinationText(combination) + " 已用于 " + what;
}

} // namespace hotkeys
