// SPDX-License-Identifier: MIT
// The Windows shortcut service against the real keyboard hook: keys injected with SendInput as stream decks send them
// (down and up in one call), each tap firing once, a held key once, modifiers as the table's rules say, nothing while
// paused, and every key still reaching the window that has the focus.
#include "shortcut_service_hook.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

using namespace hotkeys;

namespace {

// Runs this thread's message loop (the focused window's keys arrive there) until done() or the time is up.
void pumpMessages(std::chrono::milliseconds limit, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    MSG message;
    while (!done() && std::chrono::steady_clock::now() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

INPUT key(WORD virtualKey, bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return input;
}

// All the keys in one SendInput call: nothing in between can see the first key still down.
void send(std::vector<INPUT> inputs)
{
    ASSERT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
}

// Runs the action on the hook's thread, where the service starts it.
class InlineLauncher final : public ActionLauncher {
public:
    void launch(const HotkeyAction& action, std::intptr_t id) override { action(id); }
};

// A window of the test's own with the keyboard focus, counting the F5 presses that reach it.
class FocusedWindow {
public:
    FocusedWindow()
    {
        WNDCLASSW c{};
        c.lpfnWndProc = &procedure;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = L"QinglanHookTestWindow";
        RegisterClassW(&c);
        m_window = CreateWindowExW(0, c.lpszClassName, L"hook test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                   nullptr, nullptr, c.hInstance, nullptr);
        SetForegroundWindow(m_window);
        SetFocus(m_window);
        pumpMessages(std::chrono::milliseconds(200), [] { return false; });
    }
    ~FocusedWindow() { DestroyWindow(m_window); }
    static inline std::atomic<int> f5Received{0};

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_KEYDOWN && wParam == VK_F5)
            ++f5Received;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    HWND m_window = nullptr;
};

class HookShortcuts : public testing::Test {
protected:
    void SetUp() override
    {
        service = createHookShortcutService({}, &launcher);
        ASSERT_NE(service, nullptr);
        service->bind({{"play-clip-1", "F5", VK_F5, 0, [this] { ++f5; }},
                       {"own", "Ctrl+F6", VK_F6, kModCtrl, [this] { ++ctrlF6; }}});
        FocusedWindow::f5Received = 0;
    }

    // Waits for the count to reach want, then a little longer for a firing too many.
    static int settle(const std::atomic<int>& count, int want)
    {
        pumpMessages(std::chrono::milliseconds(3000), [&] { return count >= want; });
        pumpMessages(std::chrono::milliseconds(150), [] { return false; });
        return count;
    }

    std::atomic<int> f5{0}, ctrlF6{0}; // before the service, which fires into them until it goes
    FocusedWindow window;
    InlineLauncher launcher;
    std::unique_ptr<ShortcutService> service;
};

TEST_F(HookShortcuts, EveryTapFiresOnceAndStillReachesTheFocusedWindow)
{
    for (int tap = 1; tap <= 10; ++tap) {
        send({key(VK_F5, true), key(VK_F5, false)});
        EXPECT_EQ(settle(f5, tap), tap) << "tap " << tap;
    }
    EXPECT_EQ(settle(FocusedWindow::f5Received, 10), 10) << "the hook passes every key on";
}

TEST_F(HookShortcuts, HeldKeyFiresOnceThroughItsRepeats)
{
    send({key(VK_F5, true), key(VK_F5, true), key(VK_F5, true), key(VK_F5, true), key(VK_F5, false)});
    EXPECT_EQ(settle(f5, 1), 1);
}

TEST_F(HookShortcuts, ModifiersMustBeExactlyTheShortcuts)
{
    send({key(VK_LSHIFT, true), key(VK_F5, true), key(VK_F5, false), key(VK_LSHIFT, false)});
    send({key(VK_F6, true), key(VK_F6, false)});
    send({key(VK_LCONTROL, true), key(VK_F6, true), key(VK_F6, false), key(VK_LCONTROL, false)});
    EXPECT_EQ(settle(ctrlF6, 1), 1);
    EXPECT_EQ(f5, 0) << "Shift+F5 is not F5";
}

TEST_F(HookShortcuts, PausedFiresNothingAndANewListTakesOver)
{
    service->setPaused(true);
    send({key(VK_F5, true), key(VK_F5, false)});
    EXPECT_EQ(settle(FocusedWindow::f5Received, 1), 1);
    EXPECT_EQ(f5, 0);

    service->setPaused(false);
    service->bind({{"play-clip-3", "F7", VK_F7, 0, [this] { ++ctrlF6; }}});
    send({key(VK_F5, true), key(VK_F5, false), key(VK_F7, true), key(VK_F7, false)});
    EXPECT_EQ(settle(ctrlF6, 1), 1) << "F7 fires";
    EXPECT_EQ(f5, 0) << "F5 was left out of the new list";
}

} // namespace
