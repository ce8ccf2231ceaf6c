// SPDX-License-Identifier: MIT
#pragma once

#include "hotkey_table.h"
#include "poll_timer_qt.h"

#include <memory>

// Makes the program's real Qt poll timers and keeps the last one, so a test can watch it pause and resume.
class RecordingQtTimers final : public hotkeys::PollTimerFactory {
public:
    std::unique_ptr<hotkeys::PollTimer> createPollTimer(int timerId) override
    {
        auto timer = std::make_unique<hotkeys::QtPollTimer>(timerId);
        last = timer.get();
        return timer;
    }
    hotkeys::QtPollTimer* last = nullptr;
};
