// SPDX-License-Identifier: MIT
// The Windows hotkey backends: the windowless SetTimer poll timer runs the table's poll inside the thread's message
// loop at its period, and the table over it fires an action once per press of a key.
#include "hotkey_table.h"
#include "keyboard_backend.h"
#include "poll_timer_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>

using namespace hotkeys;

namespace {

constexpr std::int16_t kDown = static_cast<std::int16_t>(0x8000);

// Runs this thread's message loop (where SetTimer callbacks are delivered) until done() or the time is up.
void pumpMessages(std::chrono::milliseconds limit, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    MSG message;
    while (!done() && std::chrono::steady_clock::now() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
}

class ScriptedKeyboard final : public KeyboardState {
public:
    void readSnapshot(KeyStateSnapshot& snapshot) override { snapshot = state; }
    KeyStateSnapshot state;
};

class InlineLauncher final : public ActionLauncher {
public:
    void launch(const HotkeyAction& action, std::intptr_t id) override { action(id); }
};

} // namespace

TEST(Win32PollTimer, TicksInTheMessageLoopAtItsPeriod)
{
    Win32PollTimer timer(kPollTimerId);
    int ticks = 0;
    const auto start = std::chrono::steady_clock::now();
    timer.start(10, [&] { ++ticks; });
    pumpMessages(std::chrono::milliseconds(2000), [&] { return ticks >= 20; });
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(ticks, 20);
    // 20 ticks of 10 ms: well under a second even on a loaded machine, and never faster than the period.
    EXPECT_GE(elapsed, std::chrono::milliseconds(150));
    EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
}

TEST(Win32PollTimer, StopsWhenDestroyed)
{
    int ticks = 0;
    {
        Win32PollTimer timer(kPollTimerId);
        timer.start(10, [&] { ++ticks; });
        pumpMessages(std::chrono::milliseconds(500), [&] { return ticks >= 2; });
    }
    const int before = ticks;
    pumpMessages(std::chrono::milliseconds(100), [] { return false; });
    EXPECT_EQ(ticks, before);
}

TEST(Win32HotkeyTable, OnePressFiresOnceThroughTheRealTimer)
{
    ScriptedKeyboard keyboard;
    Win32PollTimerFactory timers;
    InlineLauncher launcher;
    HotkeyTable table(&keyboard, timers, &launcher);
    std::atomic<int> fired{0};
    std::intptr_t firedId = 0;
    const std::int32_t id = table.registerHotkey(
        [&](std::intptr_t entry) {
            firedId = entry;
            ++fired;
        },
        VK_F5);
    ASSERT_EQ(id, kHotkeyIdBase + 1);

    keyboard.state.setWord(VK_F5, kDown);
    pumpMessages(std::chrono::milliseconds(2000), [&] { return fired > 0; });
    pumpMessages(std::chrono::milliseconds(100), [] { return false; }); // held: no second firing
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(firedId, id);

    keyboard.state.setWord(VK_F5, 0);
    pumpMessages(std::chrono::milliseconds(50), [] { return false; });
    keyboard.state.setWord(VK_F5, kDown);
    pumpMessages(std::chrono::milliseconds(2000), [&] { return fired > 1; });
    EXPECT_EQ(fired, 2);
}

TEST(Win32KeyboardState, ReadsEveryKeyWithoutAWindow)
{
    auto keyboard = createKeyboardState();
    ASSERT_NE(keyboard, nullptr);
    KeyStateSnapshot snapshot;
    snapshot.words.fill(0x1234);
    keyboard->readSnapshot(snapshot);
    // Nothing is pressed in the test's session: every word is a GetAsyncKeyState answer, not what was there before.
    for (int v = 1; v <= 255; ++v)
        EXPECT_NE(snapshot.word(v), 0x1234) << "virtual key " << v;
    EXPECT_EQ(snapshot.words[255], 0x1234) << "the 256th word is not a key";
}
