// SPDX-License-Identifier: MIT
#include "poll_timer_qt.h"

namespace hotkeys {

QtPollTimer::QtPollTimer(int timerId) {
    m_timer.setObjectName(QStringLiteral("hotkeyPollTimer%1").arg(timerId));
    // A coarse timer may be 5 % late or early; a 10 ms poll must not drift into missing 20 ms presses.
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        if (m_callback)
            m_callback();
    });
}

void QtPollTimer::start(int periodMs, std::function<void()> callback) {
    m_callback = std::move(callback);
    m_timer.start(periodMs);
}

std::unique_ptr<PollTimer> QtPollTimerFactory::createPollTimer(int timerId) {
    return std::make_unique<QtPollTimer>(timerId);
}

} // namespace hotkeys
