// SPDX-License-Identifier: MIT
// The Windows shortcut service: a low-level keyboard hook (WH_KEYBOARD_LL) on a thread of its own, with its own
// message loop. Windows tells the hook of every key going down or up as it happens, injected ones included, so a
// stream deck's tap of a few microseconds is seen, and nothing runs while no key moves. The hook only watches:
// every key goes on to the program that has the focus. Its callback only matches the key and posts the firing to
// its own thread's queue, since Windows drops a hook that keeps it waiting.
#include "shortcut_service_hook.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

namespace hotkeys {

namespace {

constexpr UINT kFire = WM_APP + 1;   // wParam: the shortcut's index, lParam: the generation of the list it is in
constexpr UINT kRebind = WM_APP + 2; // a new list waits in m_pending

// Access denied counts as elevated: a program that keeps this one from asking has more rights than it.
bool processElevated(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return GetLastError() == ERROR_ACCESS_DENIED;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) && elevation.TokenIsElevated;
    CloseHandle(token);
    return elevated;
}

class ForegroundElevationWin32 final : public ForegroundElevation {
public:
    bool foregroundElevated() override
    {
        if (m_selfElevated) // a program running as administrator sees every program's keys
            return false;
        DWORD processId = 0;
        const HWND front = GetForegroundWindow();
        if (!front || !GetWindowThreadProcessId(front, &processId) || processId == GetCurrentProcessId())
            return false;
        const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
        if (!process)
            return GetLastError() == ERROR_ACCESS_DENIED;
        const bool elevated = processElevated(process);
        CloseHandle(process);
        return elevated;
    }

private:
    const bool m_selfElevated = processElevated(GetCurrentProcess());
};

// Hotkeys of the calling thread (no window): WM_HOTKEY arrives in its message queue.
class HotkeyRegistrarWin32 final : public HotkeyRegistrar {
public:
    bool claim(int id, std::int32_t virtualKey, std::int32_t modifiers) override
    {
        UINT flags = MOD_NOREPEAT; // a held key fires once, as through the hook
        if (modifiers & kModAlt)
            flags |= MOD_ALT;
        if (modifiers & kModCtrl)
            flags |= MOD_CONTROL;
        if (modifiers & kModShift)
            flags |= MOD_SHIFT;
        if (modifiers & kModWin)
            flags |= MOD_WIN;
        return RegisterHotKey(nullptr, id, flags, static_cast<UINT>(virtualKey));
    }
    void release(int id) override { UnregisterHotKey(nullptr, id); }
};

std::int32_t modifiersStillDown(std::int32_t asked)
{
    std::int32_t down = 0;
    for (const auto& [modifier, virtualKey] :
         {std::pair{kModAlt, VK_MENU}, {kModCtrl, VK_CONTROL}, {kModShift, VK_SHIFT}, {kModWin, VK_LWIN}})
        if ((asked & modifier) && GetAsyncKeyState(virtualKey) < 0)
            down |= modifier;
    return down;
}

class HookShortcutService final : public ShortcutService {
public:
    HookShortcutService(std::function<void()> notice, ActionLauncher* launcher)
        : m_notice(std::move(notice)), m_launcher(launcher ? *launcher : m_threadLauncher)
    {
    }

    ~HookShortcutService() override
    {
        if (!m_thread.joinable())
            return;
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }

    // Waits until the hook is set: 0, or the error that kept it from being set.
    DWORD start()
    {
        std::promise<DWORD> started;
        std::future<DWORD> result = started.get_future();
        m_thread = std::thread([this, &started] { run(started); });
        const DWORD error = result.get();
        if (error)
            m_thread.join();
        return error;
    }

    // Returns once the hook's thread took the list: a key pressed after bind() is judged by it.
    void bind(const std::vector<GlobalShortcut>& shortcuts) override
    {
        std::unique_lock lock(m_mutex);
        m_pending = shortcuts;
        const std::uint64_t asked = ++m_bindsAsked;
        if (PostThreadMessageW(m_threadId, kRebind, 0, 0))
            m_bound.wait_for(lock, std::chrono::seconds(2), [this, asked] { return m_bindsTaken >= asked; });
    }

    void setPaused(bool paused) override { m_paused = paused; }

private:
    void run(std::promise<DWORD>& started)
    {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue, before anyone posts to it
        m_threadId = GetCurrentThreadId();
        t_service = this;
        const HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, &keyboardProc, GetModuleHandleW(nullptr), 0);
        if (!hook) {
            started.set_value(GetLastError());
            return;
        }
        ForegroundElevationWin32 foreground;
        HotkeyRegistrarWin32 registrar;
        ElevatedFrontRule elevated(foreground, registrar, m_notice);
        m_elevated = &elevated;
        // Told on this thread, through its message loop, whenever another window comes to the front.
        const HWINEVENTHOOK frontWatch = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                                                         &foregroundProc, 0, 0, WINEVENT_OUTOFCONTEXT);
        elevated.foregroundChanged();
        started.set_value(0);

        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (message.message == kFire && static_cast<std::uint64_t>(message.lParam) == m_generation)
                fire(message.wParam);
            else if (message.message == WM_HOTKEY)
                fire(ElevatedFrontRule::shortcutIndex(static_cast<int>(message.wParam)));
            else if (message.message == kRebind)
                rebind();
            else
                DispatchMessageW(&message);
        }
        if (frontWatch)
            UnhookWinEvent(frontWatch);
        UnhookWindowsHookEx(hook);
        m_elevated = nullptr;
        t_service = nullptr;
    }

    static LRESULT CALLBACK keyboardProc(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HC_ACTION && t_service)
            t_service->onKey(wParam, *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam));
        return CallNextHookEx(nullptr, code, wParam, lParam); // never swallow a key
    }

    static void CALLBACK foregroundProc(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD)
    {
        if (t_service && t_service->m_elevated)
            t_service->m_elevated->foregroundChanged();
    }

    void onKey(WPARAM message, const KBDLLHOOKSTRUCT& key)
    {
        const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        const int virtualKey = static_cast<int>(key.vkCode & 0xFF);
        const auto index = down ? m_rule.keyDown(virtualKey, key.time, &modifiersStillDown)
                                : m_rule.keyUp(virtualKey, key.time, &modifiersStillDown);
        // A claimed shortcut comes as WM_HOTKEY, not here as well.
        if (index && !(m_elevated && m_elevated->claimed(*index)))
            PostThreadMessageW(m_threadId, kFire, *index, static_cast<LPARAM>(m_generation));
    }

    void fire(std::size_t index)
    {
        if (m_paused || index >= m_shortcuts.size() || !m_shortcuts[index].action)
            return;
        m_launcher.launch([action = m_shortcuts[index].action](std::intptr_t) { action(); },
                          static_cast<std::intptr_t>(index));
    }

    void rebind()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_shortcuts = m_pending;
            m_bindsTaken = m_bindsAsked;
        }
        m_bound.notify_all();
        ++m_generation; // firings posted for the previous list are dropped
        std::vector<std::pair<std::int32_t, std::int32_t>> keys;
        for (const GlobalShortcut& shortcut : m_shortcuts)
            keys.emplace_back(shortcut.keyCode, shortcut.modifiers);
        m_rule.setShortcuts(keys);
        m_elevated->setShortcuts(std::move(keys));
    }

    // The hook and the WinEvent callbacks carry no pointer of ours: they find the service through their thread.
    static thread_local HookShortcutService* t_service;

    std::function<void()> m_notice;
    ThreadActionLauncher m_threadLauncher;
    ActionLauncher& m_launcher;
    std::atomic<bool> m_paused{false};
    std::mutex m_mutex;
    std::condition_variable m_bound;
    std::vector<GlobalShortcut> m_pending; // these three under m_mutex
    std::uint64_t m_bindsAsked = 0, m_bindsTaken = 0;
    std::thread m_thread;
    DWORD m_threadId = 0;
    // The hook's thread's alone:
    std::vector<GlobalShortcut> m_shortcuts;
    std::uint64_t m_generation = 0;
    KeyEventRule m_rule;
    ElevatedFrontRule* m_elevated = nullptr;
};

thread_local HookShortcutService* HookShortcutService::t_service = nullptr;

} // namespace

std::unique_ptr<ShortcutService> createHookShortcutService(std::function<void()> elevatedNotice,
                                                           ActionLauncher* launcher)
{
    auto service = std::make_unique<HookShortcutService>(std::move(elevatedNotice), launcher);
    if (const DWORD error = service->start()) {
        std::fprintf(stderr,
                     "qinglan-sfx: cannot watch the keyboard (SetWindowsHookExW, error %lu): no global "
                     "shortcuts in this run\n",
                     static_cast<unsigned long>(error));
        std::fflush(stderr);
        return nullptr;
    }
    return service;
}

} // namespace hotkeys
