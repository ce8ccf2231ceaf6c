// SPDX-License-Identifier: MIT
#include "poll_timer_win32.h"

#include <windows.h>

#include <map>

namespace hotkeys {

namespace {

// A timer without a window is told apart by the id SetTimer returns, not the one passed in, so each callback finds
// its timer here. Touched on the GUI thread only.
std::map<UINT_PTR, Win32PollTimer*>& runningTimers()
{
    static std::map<UINT_PTR, Win32PollTimer*> timers;
    return timers;
}

} // namespace

Win32PollTimer::Win32PollTimer(int timerId) : m_timerId(timerId) {}

Win32PollTimer::~Win32PollTimer()
{
    if (m_timer) {
        KillTimer(nullptr, m_timer);
        runningTimers().erase(m_timer);
    }
}

void Win32PollTimer::start(int periodMs, std::function<void()> callback)
{
    m_callback = std::move(callback);
    if (m_timer)
        return;
    m_timer = SetTimer(nullptr, static_cast<UINT_PTR>(m_timerId), static_cast<UINT>(periodMs),
                       [](HWND, UINT, UINT_PTR id, DWORD) {
                           const auto found = runningTimers().find(id);
                           if (found != runningTimers().end() && found->second->m_callback)
                               found->second->m_callback();
                       });
    if (m_timer)
        runningTimers()[m_timer] = this;
}

std::unique_ptr<PollTimer> Win32PollTimerFactory::createPollTimer(int timerId)
{
    return std::make_unique<Win32PollTimer>(timerId);
}

} // namespace hotkeys
