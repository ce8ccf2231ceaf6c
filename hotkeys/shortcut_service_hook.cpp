// SPDX-License-Identifier: MIT
#include "shortcut_service_hook.h"

namespace hotkeys {

namespace {

// The keys a hook reports for each modifier: the side-neutral code and the left and right ones; only the left Win
// key counts, as in the table.
struct ModifierKey {
    int virtualKey;
    std::int32_t modifier;
};
constexpr std::array<ModifierKey, 10> kModifierKeys{{
    {kVkShift, kModShift},
    {0xA0, kModShift},
    {0xA1, kModShift},
    {kVkControl, kModCtrl},
    {0xA2, kModCtrl},
    {0xA3, kModCtrl},
    {kVkAlt, kModAlt},
    {0xA4, kModAlt},
    {0xA5, kModAlt},
    {kVkLeftWin, kModWin},
}};

} // namespace

void KeyEventRule::setShortcuts(std::vector<std::pair<std::int32_t, std::int32_t>> shortcuts)
{
    m_shortcuts = std::move(shortcuts);
}

std::optional<std::size_t> KeyEventRule::keyDown(int virtualKey, std::uint32_t timeMs, const ModifierCheck& stillDown)
{
    if (virtualKey < 1 || virtualKey > 255 || m_down[virtualKey])
        return std::nullopt; // the auto-repeat of a held key
    m_down[virtualKey] = true;
    m_since[virtualKey] = timeMs;
    return match(virtualKey, true, timeMs, stillDown);
}

std::optional<std::size_t> KeyEventRule::keyUp(int virtualKey, std::uint32_t timeMs, const ModifierCheck& stillDown)
{
    if (virtualKey < 1 || virtualKey > 255 || !m_down[virtualKey])
        return std::nullopt; // its press was not seen: held since before the hook, or already used
    m_down[virtualKey] = false;
    return match(virtualKey, false, timeMs, stillDown);
}

std::optional<std::size_t> KeyEventRule::match(int virtualKey, bool down, std::uint32_t timeMs,
                                               const ModifierCheck& stillDown)
{
    const std::int32_t held = heldModifiers(timeMs, stillDown);
    for (std::size_t i = m_shortcuts.size(); i-- > 0;) {
        const auto [keyCode, modifiers] = m_shortcuts[i];
        if (keyNumber(keyCode) == virtualKey && (keyCode > 0) == down && modifiers == held)
            return i;
    }
    return std::nullopt;
}

std::int32_t KeyEventRule::heldModifiers(std::uint32_t timeMs, const ModifierCheck& stillDown)
{
    std::int32_t fresh = 0, stale = 0;
    for (const ModifierKey& key : kModifierKeys)
        if (m_down[key.virtualKey])
            (timeMs - m_since[key.virtualKey] <= kTrustModifiersMs ? fresh : stale) |= key.modifier;
    stale &= ~fresh;
    const std::int32_t confirmed = stale && stillDown ? stillDown(stale) & stale : stale;
    // A modifier found up lost its key-up somewhere: forget it, or every later press would fail the check.
    for (const ModifierKey& key : kModifierKeys)
        if (key.modifier & stale & ~confirmed)
            m_down[key.virtualKey] = false;
    return fresh | confirmed;
}

ElevatedFrontRule::ElevatedFrontRule(ForegroundElevation& foreground, HotkeyRegistrar& registrar,
                                     std::function<void()> notice)
    : m_foreground(foreground), m_registrar(registrar), m_notice(std::move(notice))
{
}

ElevatedFrontRule::~ElevatedFrontRule() { releaseAll(); }

void ElevatedFrontRule::setShortcuts(std::vector<std::pair<std::int32_t, std::int32_t>> shortcuts)
{
    releaseAll();
    m_shortcuts = std::move(shortcuts);
    m_claimed.assign(m_shortcuts.size(), false);
    if (m_elevatedInFront)
        claimAll();
}

void ElevatedFrontRule::foregroundChanged()
{
    const bool elevated = m_foreground.foregroundElevated();
    if (elevated == m_elevatedInFront)
        return;
    m_elevatedInFront = elevated;
    if (!elevated) {
        releaseAll();
        return;
    }
    claimAll();
    if (!m_told) {
        m_told = true;
        if (m_notice)
            m_notice();
    }
}

void ElevatedFrontRule::claimAll()
{
    // Only keys that fire on the way down: a hotkey is told of presses, never of releases.
    for (std::size_t i = 0; i < m_shortcuts.size(); ++i)
        if (m_shortcuts[i].first > 0 && !m_claimed[i])
            m_claimed[i] = m_registrar.claim(hotkeyId(i), keyNumber(m_shortcuts[i].first), m_shortcuts[i].second);
}

void ElevatedFrontRule::releaseAll()
{
    for (std::size_t i = 0; i < m_claimed.size(); ++i)
        if (m_claimed[i]) {
            m_registrar.release(hotkeyId(i));
            m_claimed[i] = false;
        }
}

} // namespace hotkeys
