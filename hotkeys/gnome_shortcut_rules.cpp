// SPDX-License-Identifier: MIT
#include "gnome_shortcut_rules.h"

#include "clip_labels.h"
#include "hotkey_table.h"
#include "key_combination.h"
#include "shortcut_bindings.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace hotkeys::gnome {

namespace {

// X keysym names of the keys that have no letter, digit or F-key name of their own.
struct KeysymRow {
    std::int32_t virtualKey;
    std::string_view keysym;
};

// Consulted after the letter, digit, F-key and keypad ranges in acceleratorFor. A code found in
// neither, such as 0x6C, gets no accelerator, and its shortcut is refused.
constexpr KeysymRow kKeysyms[] = {
    {0x08, "BackSpace"},  {0x09, "Tab"},          {0x0D, "Return"},      {0x13, "Pause"},  {0x20, "space"},
    {0x21, "Page_Up"},    {0x22, "Page_Down"},    {0x23, "End"},         {0x24, "Home"},   {0x25, "Left"},
    {0x26, "Up"},         {0x27, "Right"},        {0x28, "Down"},        {0x2C, "Print"},  {0x2D, "Insert"},
    {0x2E, "Delete"},     {0x5D, "Menu"},         {0x6A, "KP_Multiply"}, {0x6B, "KP_Add"}, {0x6D, "KP_Subtract"},
    {0x6E, "KP_Decimal"}, {0x6F, "KP_Divide"},    {0xBA, "semicolon"},   {0xBB, "equal"},  {0xBC, "comma"},
    {0xBD, "minus"},      {0xBE, "period"},       {0xBF, "slash"},       {0xC0, "grave"},  {0xDB, "bracketleft"},
    {0xDC, "backslash"},  {0xDD, "bracketright"}, {0xDE, "apostrophe"},
};

// Byte-wise lowercase copy. The unsigned char cast keeps bytes above 0x7F from reaching tolower as
// negative values.
std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The entry's settings path is kCustomFolder, then kOwnPrefix, then the id, then a closing slash,
// so id "stop" ends in kOwnPrefix followed by "stop/".
std::string ownPath(const std::string& id) { return std::string(kCustomFolder) + std::string(kOwnPrefix) + id + "/"; }

bool isOwnPath(std::string_view path)
{
    // Only the prefix is checked, so any entry under kCustomFolder whose name starts with
    // kOwnPrefix counts as ours, whatever follows it.
    return path.starts_with(kCustomFolder) && path.substr(kCustomFolder.size()).starts_with(kOwnPrefix);
}

// The caption of a sound button without the key named in it ("段子笑声" for "段子笑声F5").
std::string captionOf(int button)
{
    // Buttons are 1-based indexes into kClipLabels; any number outside that range gives an empty
    // caption.
    if (button < 1 || button > static_cast<int>(assets::kClipLabels.size()))
        return {};
    std::string_view label = assets::kClipLabels[static_cast<std::size_t>(button - 1)];
    // Button 3 builds "F7". Only buttons 1 to 5 are trimmed, and only when the label really ends
    // in that key, which loses its two characters.
    const char fixedKey[] = {'F', static_cast<char>('0' + button + 4), '\0'}; // 按钮1..5 end with F5..F9
    if (button <= 5 && label.ends_with(fixedKey))
        label.remove_suffix(2);
    return std::string(label);
}

// The path as one word of the command GNOME splits like a shell does: quoted when it holds anything but plain path
// characters.
std::string shellWord(const std::string& text)
{
    // Bytes from 0x80 up count as plain, so a UTF-8 path is left bare. An empty path is never
    // plain and becomes ''.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c >= 0x80;
    });
    if (plain)
        return text;
    std::string quoted = "'";
    // A single quote cannot appear inside single quotes, so each one closes the quote, adds an
    // escaped quote and reopens: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

std::string acceleratorFor(std::int32_t keyCode, std::int32_t modifiers)
{
    std::string key;
    // Letters become lowercase keysyms, so 0x4B gives "k". 0x70 to 0x87 give F1 to F24, so 0x74
    // gives F5. 0x60 to 0x69 give KP_0 to KP_9.
    if ((keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9'))
        key = std::string(1, static_cast<char>(std::tolower(keyCode)));
    else if (keyCode >= 0x70 && keyCode <= 0x87)
        key = std::string("F").append(std::to_string(keyCode - 0x70 + 1));
    else if (keyCode >= 0x60 && keyCode <= 0x69)
        key = "KP_" + std::to_string(keyCode - 0x60);
    // Every row is checked, and a matching row replaces whatever the ranges gave.
    for (const KeysymRow& row : kKeysyms)
        key = row.virtualKey == keyCode ? std::string(row.keysym) : key;
    if (key.empty())
        return {};
    std::string accelerator;
    // Modifier prefixes follow a fixed order (Control, Alt, Shift, Super), so mask 3 with key 0x4B
    // gives "<Control><Alt>k".
    if (modifiers & kModCtrl)
        accelerator += "<Control>";
    if (modifiers & kModAlt)
        accelerator += "<Alt>";
    if (modifiers & kModShift)
        accelerator += "<Shift>";
    if (modifiers & kModWin)
        accelerator += "<Super>";
    return accelerator + key;
}

std::string normalizedAccelerator(std::string_view accelerator)
{
    // GTK's spellings of each modifier; a mask in a fixed order makes the text comparable.
    static constexpr std::pair<std::string_view, int> kModifiers[] = {
        {"control", kModCtrl}, {"ctrl", kModCtrl}, {"ctl", kModCtrl},    {"primary", kModCtrl},
        {"alt", kModAlt},      {"mod1", kModAlt},  {"shift", kModShift}, {"shft", kModShift},
        {"super", kModWin},    {"mod4", kModWin},  {"meta", kModWin},
    };
    // Every spelling of a modifier sets the same bit: "<Primary>F5" and "<Ctrl>f5" both give
    // "2:f5". A name missing from kModifiers adds no bit and is dropped.
    int mask = 0;
    while (accelerator.starts_with('<')) {
        const std::size_t end = accelerator.find('>');
        // An unclosed "<" makes the whole text unusable rather than a key named "<".
        if (end == std::string_view::npos)
            return {};
        const std::string name = lower(accelerator.substr(1, end - 1));
        for (const auto& [spelling, bit] : kModifiers)
            mask |= spelling == name ? bit : 0;
        accelerator.remove_prefix(end + 1);
    }
    // Modifiers with no key after them, like "<Control>" alone, name no key.
    if (accelerator.empty())
        return {};
    return std::to_string(mask) + ":" + lower(accelerator);
}

std::string commandArguments(const std::string& id)
{
    if (id == "stop")
        return "--stop";
    if (id == "toggle-window")
        return "--toggle";
    if (id == kMuteMicrophoneId)
        return "--toggle-mute";
    // "play-clip-12" gives "--play 12". The suffix must be non-empty and all digits, so
    // "play-clip-" and "play-button-1a" return "".
    for (std::string_view prefix : {"play-clip-", "play-button-"}) {
        if (id.starts_with(prefix) && id.size() > prefix.size() &&
            std::all_of(id.begin() + static_cast<std::ptrdiff_t>(prefix.size()), id.end(),
                        [](unsigned char c) { return std::isdigit(c); }))
            return "--play " + id.substr(prefix.size());
    }
    return {};
}

Registration registerShortcuts(ShortcutSettings& settings, const std::vector<BoardShortcut>& shortcuts,
                               const std::string& program, const std::vector<std::string>& earlier)
{
    // Who holds each key outside our entries: the user's custom shortcuts first (by name), then GNOME's own.
    std::vector<std::string> paths = settings.customPaths();
    // emplace keeps the first holder of a key, so when a user's custom shortcut and a GNOME
    // binding share a key, the refusal names the custom one.
    std::map<std::string, std::string> holders;
    for (const std::string& path : paths) {
        if (isOwnPath(path))
            continue;
        const CustomShortcut other = settings.custom(path);
        const std::string key = normalizedAccelerator(other.binding);
        if (!key.empty())
            holders.emplace(key, "自定义快捷键“" + other.name + "”");
    }
    for (const DesktopBinding& binding : settings.desktopBindings()) {
        const std::string key = normalizedAccelerator(binding.binding);
        if (!key.empty())
            holders.emplace(key, "GNOME 快捷键“" + binding.owner + "”");
    }

    Registration result;
    std::set<std::string> kept;
    for (const BoardShortcut& shortcut : shortcuts) {
        const std::string arguments = commandArguments(shortcut.id);
        const std::string accelerator = acceleratorFor(shortcut.keyCode, shortcut.modifiers);
        const std::string shown = combinationText({shortcut.keyCode, shortcut.modifiers});
        // An id the command line cannot run and a key GNOME cannot name are both reported with the
        // same refusal text.
        if (arguments.empty() || accelerator.empty()) {
            result.refused.push_back(shown + "（" + shortcut.description + "）: GNOME 没有这个键的名字");
            continue;
        }
        const auto holder = holders.find(normalizedAccelerator(accelerator));
        if (holder != holders.end()) {
            result.refused.push_back(shown + "（" + shortcut.description + "）已被" + holder->second + "占用");
            continue;
        }
        const std::string path = ownPath(shortcut.id);
        // Written every time: what a read answers may predate this process's own last write.
        settings.setCustom(path, {shortcut.description, shellWord(program) + " " + arguments, accelerator});
        // Marking the key as held makes a later board shortcut with the same accelerator refused
        // instead of written twice.
        holders.emplace(normalizedAccelerator(accelerator), "自定义快捷键“" + shortcut.description + "”");
        kept.insert(path);
        result.written.push_back(shortcut.id);
    }

    std::vector<std::string> newPaths;
    std::set<std::string> gone;
    // Walking the list as read keeps every foreign entry, and every entry of ours written again,
    // at its old position; our entries not written this time leave the list.
    for (const std::string& path : paths) {
        if (!isOwnPath(path) || kept.contains(path))
            newPaths.push_back(path);
        else
            gone.insert(path);
    }
    // ownPath gives the same path a write would have used, so an earlier id is cleared even when
    // the read list predates that write.
    for (const std::string& id : earlier) {
        if (!kept.contains(ownPath(id)))
            gone.insert(ownPath(id));
    }
    // The std::set resets each path once, even when it came both from the list and from earlier.
    for (const std::string& path : gone)
        settings.resetCustom(path);
    // New paths are appended in the order of shortcuts. The find keeps a path from entering twice
    // when it was already listed or an id repeats.
    for (const BoardShortcut& shortcut : shortcuts) {
        const std::string path = ownPath(shortcut.id);
        if (kept.contains(path) && std::find(newPaths.begin(), newPaths.end(), path) == newPaths.end())
            newPaths.push_back(path);
    }
    // The list is written only when it changed, so registering the same shortcuts again leaves it
    // untouched.
    if (newPaths != paths)
        settings.setCustomPaths(newPaths);
    settings.sync();
    return result;
}

int unregisterShortcuts(ShortcutSettings& settings)
{
    const std::vector<std::string> paths = settings.customPaths();
    std::vector<std::string> kept;
    int removed = 0;
    // Our entries are reset and dropped from the list; every other entry keeps its order.
    for (const std::string& path : paths) {
        if (isOwnPath(path)) {
            settings.resetCustom(path);
            ++removed;
        } else {
            kept.push_back(path);
        }
    }
    // The list is rewritten only when something went. sync runs either way.
    if (removed > 0)
        settings.setCustomPaths(kept);
    settings.sync();
    return removed;
}

std::vector<BoardShortcut> boardShortcuts(const std::map<int, std::string>& ownCombinations,
                                          const std::string& muteCombination)
{
    std::vector<BoardShortcut> list;
    // The fixed bindings carry no modifiers. For play-clip, clipId serves both as the id's number
    // and as the button whose caption is looked up.
    for (const ShortcutBinding& binding : ShortcutBindings) {
        switch (binding.kind) {
        case ShortcutKind::ToggleWindow:
            list.push_back({"toggle-window", "隐藏/显示窗口", binding.keyCode, 0});
            break;
        case ShortcutKind::PlayClip:
            list.push_back({"play-clip-" + std::to_string(binding.clipId), "播放 " + captionOf(binding.clipId),
                            binding.keyCode, 0});
            break;
        case ShortcutKind::Stop:
            list.push_back({"stop", "停止播放", binding.keyCode, 0});
            break;
        }
    }
    // The map iterates by ascending button number. A text that parseCombination does not make
    // valid is skipped without a refusal line.
    for (const auto& [button, text] : ownCombinations) {
        const KeyCombination combination = parseCombination(text);
        if (combination.valid())
            list.push_back({"play-button-" + std::to_string(button),
                            "播放 按钮" + std::to_string(button) + " " + captionOf(button), combination.virtualKey,
                            combination.modifiers});
    }
    // An empty or invalid mute combination adds nothing, so the list ends with the sound buttons.
    if (const KeyCombination mute = parseCombination(muteCombination); mute.valid())
        list.push_back({kMuteMicrophoneId, kMuteMicrophoneDescription, mute.virtualKey, mute.modifiers});
    return list;
}

bool isGnomeDesktop(std::string_view currentDesktop)
{
    // The colon-separated list is matched case-insensitively: "ubuntu:GNOME" fails on "ubuntu",
    // then matches "GNOME" as "gnome". An empty string, or a trailing colon after no match, ends
    // with false.
    while (!currentDesktop.empty()) {
        const std::size_t colon = currentDesktop.find(':');
        if (lower(currentDesktop.substr(0, colon)) == "gnome")
            return true;
        if (colon == std::string_view::npos)
            break;
        currentDesktop.remove_prefix(colon + 1);
    }
    return false;
}

} // namespace hotkeys::gnome
