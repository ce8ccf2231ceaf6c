// SPDX-License-Identifier: MIT
#pragma once

#include "hotkey_table.h"

#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace hotkeys {

// A windowless QTimer on the creating (GUI) thread: its callback runs inside that thread's event loop, so the poll
// never races the table's other users. While paused it watches the keyboard's descriptor in the same loop instead;
// while running it may watch it as well, to poll before the next tick.
class QtPollTimer final : public PollTimer {
public:
    explicit QtPollTimer(int timerId);
    void start(int periodMs, std::function<void()> callback) override;
    bool pauseUntilReadable(int fd) override;
    void hurryWhenReadable(int fd) override;

    const QTimer& timer() const { return m_timer; }
    bool paused() const { return m_wake && m_wake->isEnabled() && !m_timer.isActive(); }

private:
    void watch(int fd);
    void wake();

    QTimer m_timer;
    std::function<void()> m_callback;
    std::unique_ptr<QSocketNotifier> m_wake;
};

class QtPollTimerFactory final : public PollTimerFactory {
public:
    std::unique_ptr<PollTimer> createPollTimer(int timerId) override;
};

} // namespace hotkeys
