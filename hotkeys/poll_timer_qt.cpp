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

void QtPollTimer::watch(int fd) {
    if (!m_wake || m_wake->socket() != fd) {
        m_wake = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(m_wake.get(), &QSocketNotifier::activated, &m_timer, [this] { wake(); });
    }
    m_wake->setEnabled(true);
}

bool QtPollTimer::pauseUntilReadable(int fd) {
    if (fd < 0 || !m_timer.isActive())
        return false;
    m_timer.stop();
    watch(fd);
    return true;
}

void QtPollTimer::hurryWhenReadable(int fd) {
    if (fd >= 0 && m_timer.isActive())
        watch(fd);
}

void QtPollTimer::wake() {
    // The notifier is level-triggered: off before the poll, which reads the descriptor dry (the poll turns it on
    // again if it wants it). The period restarts first so that a poll which finds the keyboard quiet again can
    // pause it once more.
    m_wake->setEnabled(false);
    m_timer.start();
    if (m_callback)
        m_callback();
}

std::unique_ptr<PollTimer> QtPollTimerFactory::createPollTimer(int timerId) {
    return std::make_unique<QtPollTimer>(timerId);
}

} // namespace hotkeys
