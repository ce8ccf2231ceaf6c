// SPDX-License-Identifier: MIT
#pragma once

#include "hotkey_table.h"

namespace hotkeys {

// A windowless SetTimer timer: its callback runs inside the creating (GUI) thread's message loop, so the poll never
// races the table's other users. It keeps its period; it has no keyboard descriptor to wait on.
class Win32PollTimer final : public PollTimer {
public:
    explicit Win32PollTimer(int timerId);
    ~Win32PollTimer() override;
    Win32PollTimer(const Win32PollTimer&) = delete;
    Win32PollTimer& operator=(const Win32PollTimer&) = delete;
    void start(int periodMs, std::function<void()> callback) override;

private:
    int m_timerId;
    std::uintptr_t m_timer = 0; // what SetTimer returned
    std::function<void()> m_callback;
};

class Win32PollTimerFactory final : public PollTimerFactory {
public:
    std::unique_ptr<PollTimer> createPollTimer(int timerId) override;
};

} // namespace hotkeys
