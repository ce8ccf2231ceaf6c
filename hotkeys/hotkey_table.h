// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace hotkeys {

// Started on a thread of its own with the id of the entry that fired; its result, if any, is never read.
using HotkeyAction = std::function<void(std::intptr_t id)>;

inline constexpr std::int32_t kHotkeyIdBase = 1000000;
inline constexpr int kPollTimerId = 6661;
inline constexpr int kDefaultPollIntervalMs = 10;

// Windows virtual-key codes of the modifier keys and their weights in a modifier mask.
inline constexpr int kVkShift = 16;
inline constexpr int kVkControl = 17;
inline constexpr int kVkAlt = 18;
inline constexpr int kVkLeftWin = 91;
inline constexpr int kVkRightWin = 92;
inline constexpr std::int32_t kModAlt = 1;
inline constexpr std::int32_t kModCtrl = 2;
inline constexpr std::int32_t kModShift = 4;
inline constexpr std::int32_t kModWin = 8;

// The state of the whole keyboard at one instant, one word per virtual key in the GetAsyncKeyState convention:
// negative (bit 15) while the key is down, 1 when it is up but was pressed since the previous query, else 0.
struct KeyStateSnapshot {
    std::array<std::int16_t, 256> words{}; // words[v - 1] is virtual key v; the last element stays 0

    std::int16_t word(int virtualKey) const { return virtualKey >= 1 && virtualKey <= 255 ? words[virtualKey - 1] : 0; }
    void setWord(int virtualKey, std::int16_t value) { words[virtualKey - 1] = value; }
};

// Where the poll reads the keyboard from; one implementation per platform, plus scripted ones in tests.
class KeyboardState {
public:
    virtual ~KeyboardState() = default;
    // Fills all 255 words at once; the "pressed since" bits are cleared by this query.
    virtual void readSnapshot(KeyStateSnapshot& snapshot) = 0;
    // A file descriptor that turns readable as soon as the keyboard has news (a key went down or up), or -1 when
    // this keyboard has none; only then may the poll stop while the keyboard is quiet. Asked right after a query.
    virtual int wakeFd() { return -1; }
    // The poll has stopped until wakeFd() turns readable; the next query should be exact, whatever it costs.
    virtual void pollPaused() {}
};

// A repeating timer whose callback runs on the thread that owns the table.
class PollTimer {
public:
    virtual ~PollTimer() = default;
    virtual void start(int periodMs, std::function<void()> callback) = 0;
    // Stops the period until fd turns readable; then runs the callback at once and resumes the period from there.
    // False when this timer cannot watch a descriptor: it then simply keeps its period.
    virtual bool pauseUntilReadable(int /*fd*/) { return false; }
    // While the period runs: when fd turns readable before the next tick, runs the callback at once and resumes the
    // period from there. A timer that cannot watch a descriptor ignores this and keeps its period.
    virtual void hurryWhenReadable(int /*fd*/) {}
};

class PollTimerFactory {
public:
    virtual ~PollTimerFactory() = default;
    virtual std::unique_ptr<PollTimer> createPollTimer(int timerId) = 0;
};

// Starts an action for the poll; the poll never waits for it.
class ActionLauncher {
public:
    virtual ~ActionLauncher() = default;
    virtual void launch(const HotkeyAction& action, std::intptr_t id) = 0;
};

// Runs every action on a new detached std::thread.
class ThreadActionLauncher final : public ActionLauncher {
public:
    void launch(const HotkeyAction& action, std::intptr_t id) override;
};

struct HotkeyEntry {
    std::int32_t id = 0;
    HotkeyAction action; // empty: unregistered, never fires
    std::int32_t keyCode = 0;
    std::int32_t modifiers = 0;
    std::int32_t extraKey = 0;
    std::int32_t latched = 0;
};

// The low 8 bits of |code|, 0 when the code names no key. Widened first so that INT32_MIN does not overflow.
int keyNumber(std::int32_t code);

// The registrations and their poll. Lives on one thread (the GUI thread): registration, the poll and destruction
// all happen there, so nothing in it is locked.
class HotkeyTable {
public:
    // keyboard may be null (no keyboard backend on this system): the table then registers as usual but never fires.
    // launcher null means a ThreadActionLauncher. All three must outlive the table.
    HotkeyTable(KeyboardState* keyboard, PollTimerFactory& timers, ActionLauncher* launcher = nullptr);
    HotkeyTable(const HotkeyTable&) = delete;
    HotkeyTable& operator=(const HotkeyTable&) = delete;
    ~HotkeyTable();

    // Returns the entry's id, or 0 when keyCode names no key.
    std::int32_t registerHotkey(HotkeyAction action, std::int32_t keyCode, std::int32_t modifiers = 0,
                                std::int32_t extraKey = 0, std::int32_t pollIntervalMs = 0);
    // The entry keeps its place and id but fires no more, until the same key, modifiers and extra key are
    // registered again: that gives the entry a new action under its old id. False when no entry has this id.
    bool unregisterHotkey(std::int32_t id);
    void pollKeys();
    // One poll; on a quiet keyboard with a wake source it also stops the timer until the keyboard has news, and
    // while keys are involved it polls again as soon as the keyboard has news rather than at the next tick.
    void onPollTimer();

    const std::vector<HotkeyEntry>& entries() const { return m_entries; }

private:
    // Returns true when the poll changed nothing and repeating it would change nothing either.
    bool poll();

    KeyboardState* m_keyboard;
    PollTimerFactory& m_timers;
    ThreadActionLauncher m_threadLauncher;
    ActionLauncher& m_launcher;
    std::vector<HotkeyEntry> m_entries;
    // Declared last so it stops before the entries it polls go away.
    std::unique_ptr<PollTimer> m_pollTimer;
};

} // namespace hotkeys
