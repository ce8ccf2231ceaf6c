// SPDX-License-Identifier: MIT
#pragma once

#include "hotkey_table.h"

#include <QTimer>

namespace hotkeys {

// A windowless QTimer on the creating (GUI) thread: its callback runs inside that thread's event loop, so the poll
// never races the table's other users.
class QtPollTimer final : public PollTimer {
public:
    explicit QtPollTimer(int timerId);
    void start(int periodMs, std::function<void()> callback) override;

    const QTimer& timer() const { return m_timer; }

private:
    QTimer m_timer;
    std::function<void()> m_callback;
};

class QtPollTimerFactory final : public PollTimerFactory {
public:
    std::unique_ptr<PollTimer> createPollTimer(int timerId) override;
};

} // namespace hotkeys
