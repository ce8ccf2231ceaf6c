// SPDX-License-Identifier: MIT
#include "key_combination.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace hotkeys {

namespace {

// The named keys a shortcut may use besides letters, digits and F1-F24: their virtual key and their name in the text
// form.
struct KeyRow {
    // Compared against the key a combination holds, found by a linear scan in keyName and
    // keyFromName.
    std::int32_t virtualKey;
    std::string_view name;
};

// clang-format off
constexpr KeyRow kNamedKeys[] = {
    {0x08, "Backspace"}, {0x09, "Tab"}, {0x0D, "Return"}, {0x13, "Pause"}, {0x20, "Space"}, {0x21, "PgUp"},
    {0x22, "PgDown"}, {0x23, "End"}, {0x24, "Home"}, {0x25, "Left"}, {0x26, "Up"}, {0x27, "Right"}, {0x28, "Down"},
    {0x2C, "Print"}, {0x2D, "Ins"}, {0x2E, "Del"}, {0x5D, "Menu"}, {0x6A, "Num*"}, {0x6B, "Num+"}, {0x6D, "Num-"},
    {0x6E, "Num."}, {0x6F, "Num/"}, {0x60, "Num0"}, {0x61, "Num1"}, {0x62, "Num2"}, {0x63, "Num3"}, {0x64, "Num4"},
    {0x65, "Num5"}, {0x66, "Num6"}, {0x67, "Num7"}, {0x68, "Num8"}, {0x69, "Num9"}, {0xBA, ";"}, {0xBB, "="},
    {0xBC, ","}, {0xBD, "-"}, {0xBE, "."}, {0xBF, "/"}, {0xC0, "`"}, {0xDB, "["}, {0xDC, "\\"}, {0xDD, "]"},
    {0xDE, "'"},
};
// clang-format on

constexpr std::int32_t kVkF1 = 0x70;
// F keys map by offset from kVkF1, so F1 is kVkF1 and F24 is kVkF1 + 23.
constexpr int kFunctionKeys = 24;

// kModifierNames uses it to write combinations; kReadNames in parseCombination uses it to read
// them, with a trailing "+" on each name.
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

// n counts from 1, so functionKeyName(5) is "F5". keyName and keyFromName both build names through
// it, so writing and reading give the same text.
std::string functionKeyName(int n)
{
    std::string name = "F"; // appended, not "F" + ...: GCC 12 warns wrongly on that form
    name += std::to_string(n);
    return name;
}

// Uppercase letters and digits are their own ASCII codes, so 'K' gives "K". F keys come by offset,
// so kVkF1 + 4 gives "F5". Anything else needs a table row. An empty result means the key cannot
// be a shortcut.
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

// Sizes are compared first, so std::equal never reads past the end of b. Each byte goes through
// unsigned char before tolower, because a negative char is undefined there.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A single character is uppercased first, so "k" and "K" both give 'K'. A one-character
// punctuation name such as "=" falls through to the table. F names match in any case ("f12" gives
// kVkF1 + 11). A result of 0 marks the name as unknown.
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

// True exactly when the key has a name in the text form, so every accepted key can also be saved.
bool isShortcutKey(std::int32_t virtualKey) { return !keyName(virtualKey).empty(); }

std::string combinationText(const KeyCombination& combination)
{
    const std::string key = keyName(combination.virtualKey);
    // A key with no name gives empty text even when modifiers are held, so "Ctrl+" alone is never
    // produced.
    if (key.empty())
        return {};
    std::string text;
    // Modifiers are written in kModifierNames order, whatever the mask: Shift|Ctrl with K gives
    // "Ctrl+Shift+K".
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
    // Full passes repeat until one removes nothing. For "shift+ctrl+k", the first pass removes
    // "shift+" (Ctrl is checked before it) and the second pass removes "ctrl+".
    for (bool found = true; found;) {
        found = false;
        for (const ModifierName& m : kReadNames) {
            // The strict ">" leaves at least one character for the key. "Ctrl+" is therefore not
            // taken as a modifier; it reaches keyFromName and fails.
            if (text.size() > m.name.size() && equalsIgnoringCase(text.substr(0, m.name.size()), m.name)) {
                // Aliases share one mask, so "Win+Super+K" is rejected here as well.
                if (combination.modifiers & m.mask)
                    return {}; // "Ctrl+Ctrl+K" is no combination anyone wrote on purpose
                combination.modifiers |= m.mask;
                text.remove_prefix(m.name.size());
                found = true;
            }
        }
    }
    // The key name must be the whole rest of the text: "Ctrl+K+L" leaves "K+L", which gives 0, so
    // the result is an empty combination and its modifiers are dropped too.
    combination.virtualKey = keyFromName(text);
    return combination.valid() ? combination : KeyCombination{};
}

std::optional<ShortcutOwner> findShortcutOwner(const KeyCombination& combination, const ButtonShortcuts& buttons,
                                               int exceptButton)
{
    // Fixed bindings are checked before the buttons, so they win when both hold a key.
    if (combination.modifiers == 0)
        for (const ShortcutBinding& binding : ShortcutBindings)
            if (binding.keyCode == combination.virtualKey)
                return ShortcutOwner{binding.kind, binding.clipId, false};
    // The defaulted == compares key and modifiers together, so Ctrl+K and Ctrl+Shift+K have
    // different holders. exceptButton is skipped, so giving a button the combination it already
    // has reports it free.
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
        // For a button's own shortcut, findShortcutOwner stores the button number in clipId, so
        // that number is both shown and passed to clipCaption.
        what = owner.ownButton ? "按钮" + std::to_string(owner.clipId) + " " + clipCaption(owner.clipId)
                               : "播放 " + clipCaption(owner.clipId);
        break;
    }
    return combinationText(combination) + " 已用于 " + what;
}

} // namespace hotkeys
