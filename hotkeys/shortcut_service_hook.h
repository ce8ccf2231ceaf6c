// SPDX-License-Identifier: MIT
#pragma once

#include "hotkey_table.h"
#include "shortcut_service.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace hotkeys {

// The hotkey table's firing rules for a keyboard that tells each key going down and up (a low-level keyboard hook)
// instead of being polled, so a press fires however short it was. A held key's auto-repeat fires nothing; the
// modifiers held (Alt, Ctrl, Shift, the left Win key; the right one does not count) must equal the shortcut's
// exactly, and a press that fails that check is used up. A positive key code fires when its key goes down, a
// negative one when it comes up. Lives on the hook's thread.
class KeyEventRule {
public:
    // The modifiers among `tracked` that are still down: asked only for modifiers seen going down a while ago.
    using ModifierCheck = std::function<std::int32_t(std::int32_t tracked)>;

    // (keyCode, modifiers) per shortcut, in the bound list's order; a later equal pair wins, as in the table.
    void setShortcuts(std::vector<std::pair<std::int32_t, std::int32_t>> shortcuts);
    // A key went down or up at timeMs (the keyboard's clock). The index of the shortcut to fire, or none.
    std::optional<std::size_t> keyDown(int virtualKey, std::uint32_t timeMs, const ModifierCheck& stillDown = {});
    std::optional<std::size_t> keyUp(int virtualKey, std::uint32_t timeMs, const ModifierCheck& stillDown = {});

    // A modifier is trusted as down on the rule's own count for this long after it went down; after that it is
    // checked against the keyboard, since its key-up may never come (Win+L: the key comes up on the lock screen,
    // which no hook sees). A modifier that went down just now may not be in the system's key state yet.
    static constexpr std::uint32_t kTrustModifiersMs = 250;

private:
    std::optional<std::size_t> match(int virtualKey, bool down, std::uint32_t timeMs, const ModifierCheck& stillDown);
    std::int32_t heldModifiers(std::uint32_t timeMs, const ModifierCheck& stillDown);

    std::vector<std::pair<std::int32_t, std::int32_t>> m_shortcuts;
    std::bitset<256> m_down;                  // keys seen going down and not yet up
    std::array<std::uint32_t, 256> m_since{}; // when each of them went down
};

// Whether the window in front belongs to a program running as administrator while this one is not: a low-level
// keyboard hook then sees none of its keys (Windows keeps a program from watching one that has more rights).
class ForegroundElevation {
public:
    virtual ~ForegroundElevation() = default;
    virtual bool foregroundElevated() = 0;
};

// System-wide hotkeys (RegisterHotKey): they reach the program whatever window is in front, and no longer reach
// that window.
class HotkeyRegistrar {
public:
    virtual ~HotkeyRegistrar() = default;
    // False when the system refuses it (another program holds the combination).
    virtual bool claim(int id, std::int32_t virtualKey, std::int32_t modifiers) = 0;
    virtual void release(int id) = 0;
};

// While a program running as administrator is in front, the shortcuts are claimed as hotkeys so that they still
// work, and let go of as soon as it leaves the front, so that its keys are its own again. The first time in a run,
// notice() tells the user why (and what to do about it). Lives on the hook's thread.
class ElevatedFrontRule {
public:
    ElevatedFrontRule(ForegroundElevation& foreground, HotkeyRegistrar& registrar, std::function<void()> notice);
    ~ElevatedFrontRule();
    ElevatedFrontRule(const ElevatedFrontRule&) = delete;
    ElevatedFrontRule& operator=(const ElevatedFrontRule&) = delete;

    // The shortcuts bound now, as KeyEventRule takes them; claimed at once while an elevated window is in front.
    void setShortcuts(std::vector<std::pair<std::int32_t, std::int32_t>> shortcuts);
    // Another window came to the front.
    void foregroundChanged();
    // Whether shortcut index is claimed as a hotkey now: its presses then come as hotkeys, not through the hook.
    bool claimed(std::size_t index) const { return index < m_claimed.size() && m_claimed[index]; }

    // A claimed shortcut's hotkey id, and back; ids stay within the range Windows leaves to programs.
    static int hotkeyId(std::size_t index) { return static_cast<int>(index) + 1; }
    static std::size_t shortcutIndex(int hotkeyId) { return static_cast<std::size_t>(hotkeyId - 1); }

private:
    void claimAll();
    void releaseAll();

    ForegroundElevation& m_foreground;
    HotkeyRegistrar& m_registrar;
    std::function<void()> m_notice;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_shortcuts;
    std::vector<bool> m_claimed;
    bool m_elevatedInFront = false;
    bool m_told = false;
};

// The Windows shortcut service: a low-level keyboard hook and the elevated-window rule on a thread of their own,
// each action started through launcher (null: a thread of its own) once per press; notice is called on the hook's
// thread the first time a program running as administrator comes to the front. nullptr, after one line on stderr,
// when the hook cannot be set. Defined by the Windows backend file.
std::unique_ptr<ShortcutService> createHookShortcutService(std::function<void()> elevatedNotice,
                                                           ActionLauncher* launcher = nullptr);

} // namespace hotkeys
