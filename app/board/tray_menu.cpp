// SPDX-License-Identifier: MIT
#include "tray_menu.h"

#include "board_tray_menu.h"

#include <algorithm>
#include <string_view>

namespace app {

namespace {

using Kind = TrayMenuItem::Kind;

// A toggle is enabled only when it has a hook. Its run passes the opposite of the checked state
// captured when the menu was built. For example, an item built checked calls hook(false), even if
// the state changed while the menu was open.
TrayMenuItem toggle(const char* text, bool checked, const std::function<void(bool)>& hook)
{
    TrayMenuItem item{Kind::Toggle, text, static_cast<bool>(hook), checked, {}, {}, {}};
    if (hook)
        item.run = [hook, checked] { hook(!checked); };
    return item;
}

// An action is enabled only when it has a hook and applies is true; a greyed action keeps an empty
// run, so the menu has nothing to call.
TrayMenuItem action(std::string text, const std::function<void()>& hook, bool applies = true)
{
    TrayMenuItem item{Kind::Action, std::move(text), hook && applies, false, {}, {}, {}};
    if (item.enabled)
        item.run = hook;
    return item;
}

// A pick of the real microphone: a Toggle that is checked when it is the current pick.
TrayMenuItem pick(std::string text, const std::optional<std::string>& source, const TrayMenuState& state,
                  const TrayMenuHooks& hooks)
{
    // Three picks share setSource: an empty string is the default microphone, a name is that
    // microphone, and nullopt is none. An item is checked when its value equals settings.source,
    // and nullopt matches nullopt.
    TrayMenuItem item{
        Kind::Toggle, std::move(text), static_cast<bool>(hooks.setSource), state.settings.source == source, {}, {}, {}};
    if (hooks.setSource)
        item.run = [set = hooks.setSource, source] { set(source); };
    return item;
}

TrayMenuItem sourceMenu(const TrayMenuState& state, const TrayMenuHooks& hooks)
{
    TrayMenuItem menu{Kind::Submenu, kSourceMenuText, true, false, {}, {}, {}};
    menu.items.push_back(pick(kDefaultSourceText, std::string(), state, hooks));
    for (const playback::RealSource& source : state.sources)
        menu.items.push_back(
            pick(source.description.empty() ? source.name : source.description, source.name, state, hooks));
    // A picked microphone that is unplugged stays the pick: it is shown, so the user sees why nothing is heard.
    const auto& current = state.settings.source;
    // Only a named pick is checked against the list: the default's empty string and none's nullopt
    // never count as unplugged. The extra item carries the same name, so it shows as checked.
    if (current && !current->empty() &&
        std::none_of(state.sources.begin(), state.sources.end(),
                     [&](const playback::RealSource& s) { return s.name == *current; }))
        menu.items.push_back(pick(*current + "（未连接）", current, state, hooks));
    menu.items.push_back({Kind::Separator, {}, true, false, {}, {}, {}});
    // The "none" pick goes last, after a separator, so it is never mistaken for a microphone.
    menu.items.push_back(pick(kNoSourceText, std::nullopt, state, hooks));
    return menu;
}

// "监听输出 ▸": none, then every output by name; a picked one that is unplugged stays listed as such, and the tooltip
// says the effects play on the picked output alone meanwhile.
TrayMenuItem monitorMenu(const TrayMenuState& state, const TrayMenuHooks& hooks)
{
    TrayMenuItem menu{Kind::Submenu, kMonitorMenuText, true, false, kMonitorToolTip, {}, {}};
    // The lambda captures state and hooks by reference; it is used only while this call runs. An
    // empty output string stands for no monitor, so the first item is checked when nothing is
    // picked.
    const auto pickOutput = [&](std::string text, const std::string& output) {
        TrayMenuItem item{
            Kind::Toggle, std::move(text), static_cast<bool>(hooks.setMonitor), state.monitor == output, {}, {}, {}};
        if (hooks.setMonitor)
            item.run = [set = hooks.setMonitor, output] { set(output); };
        return item;
    };
    menu.items.push_back(pickOutput(kNoMonitorText, std::string()));
    menu.items.push_back({Kind::Separator, {}, true, false, {}, {}, {}});
    for (const std::string& output : state.outputs)
        menu.items.push_back(pickOutput(output, output));
    // When no monitor is picked this searches for an empty name, but the test below stops at the
    // empty monitor first.
    const bool listed = std::find(state.outputs.begin(), state.outputs.end(), state.monitor) != state.outputs.end();
    // An output that is listed but reported Missing gets no extra item, only the tooltip. An
    // output that is not listed gets both.
    if (!state.monitor.empty() && (!listed || state.monitorState == playback::MonitorState::Missing)) {
        if (!listed)
            menu.items.push_back(pickOutput(state.monitor + "（未连接）", state.monitor));
        const std::string_view tip = kMonitorMissingToolTip;
        // The name replaces the two characters of "%1"; the rest of the text on either side is
        // kept.
        const size_t name = tip.find("%1");
        menu.toolTip = std::string(tip.substr(0, name)) + state.monitor + std::string(tip.substr(name + 2));
    }
    return menu;
}

} // namespace

std::vector<TrayMenuItem> trayMenuItems(const TrayMenuState& state, const TrayMenuHooks& hooks)
{
    // The caption shows the shortcut in brackets only when there is one; with none it is the bare
    // text.
    const std::string shortcut =
        kMuteShortcutItemText + (state.muteShortcut.empty() ? std::string() : "（" + state.muteShortcut + "）");
    std::vector<TrayMenuItem> items;
    // The on/off item comes first and only where the board has a microphone of its own.
    if (state.ownMicrophone)
        items.push_back(toggle(kMicrophoneItemText, state.settings.enabled, hooks.setEnabled));
    items.insert(items.end(),
                 {
                     sourceMenu(state, hooks),
                     toggle(kMuteItemText, state.settings.muted, hooks.setMuted),
                     action(kLevelsItemText, hooks.showLevels),
                     {Kind::Separator, {}, true, false, {}, {}, {}},
                     action(shortcut, hooks.askMuteShortcut),
                     action(kClearMuteShortcutItemText, hooks.clearMuteShortcut, !state.muteShortcut.empty()),
                 });
    // Only top-level items are greyed. The source submenu is disabled as a whole, but its children
    // keep their hooks. Clearing run stops a greyed item from acting even if the menu calls it.
    if (!state.supported) {
        // Nothing here has an effect without the microphone: every item is greyed, and says why.
        for (TrayMenuItem& item : items) {
            if (item.kind == Kind::Separator)
                continue;
            item.enabled = false;
            item.run = nullptr;
            item.toolTip = kNoMicrophoneReason;
        }
    }
    // This comes after the greying, so a front end without microphone items drops them whether
    // they were greyed or not; the monitor and board entries below still follow.
    if (!state.hasMicrophone)
        items.clear();
    if (state.hasMonitor) {
        // Separators go only between groups, so the menu never starts or ends with one.
        if (!items.empty())
            items.push_back({Kind::Separator, {}, true, false, {}, {}, {}});
        items.push_back(monitorMenu(state, hooks));
    }
    if (!items.empty())
        items.push_back({Kind::Separator, {}, true, false, {}, {}, {}});
    // The board's own entries are built as actions, so each one is greyed when its hook is empty.
    for (BoardMenuEntry& entry : boardMenuEntries({hooks.toggleWindow, hooks.stop, hooks.quit}))
        items.push_back(action(std::move(entry.text), entry.run));
    return items;
}

} // namespace app
