// SPDX-License-Identifier: MIT
#include "gui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace app {

namespace {

// Leaked on purpose: detached worker threads may still call in while static destructors run at exit.
struct Shutdown {
    std::shared_mutex postLock; // held shared while posting, exclusively while shutdown begins
    std::atomic<bool> closing{false};
};
Shutdown& shutdown()
{
    static auto* s = new Shutdown;
    return *s;
}

// One call's meeting point. The caller may give up (shutdown) while the posted work is still queued; the GUI side
// then skips fn, whose captures may point into the caller's finished stack frame.
struct Call {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
};

} // namespace

bool runOnGuiThread(const std::function<void()>& fn)
{
    auto* application = QCoreApplication::instance();
    if (!application || shutdown().closing)
        return false;
    if (QThread::currentThread() == application->thread()) {
        fn();
        return true;
    }

    auto call = std::make_shared<Call>();
    // Held from before posting, so the GUI side's lock orders it after everything this thread wrote, whatever the
    // event queue in between does.
    std::unique_lock held(call->lock);
    {
        std::shared_lock posting(shutdown().postLock);
        if (shutdown().closing)
            return false;
        QMetaObject::invokeMethod(
            application,
            [call, fn] {
                std::lock_guard served(call->lock);
                if (!call->abandoned && !shutdown().closing)
                    fn();
                call->done = true;
                call->finished.notify_all();
            },
            Qt::QueuedConnection);
    }

    while (!call->done) {
        if (shutdown().closing) {
            call->abandoned = true;
            return false;
        }
        call->finished.wait_for(held, std::chrono::milliseconds(20));
    }
    return true;
}

void postToGuiThread(std::function<void()> fn)
{
    std::shared_lock posting(shutdown().postLock);
    auto* application = QCoreApplication::instance();
    if (!application || shutdown().closing)
        return;
    QMetaObject::invokeMethod(
        application,
        [fn = std::move(fn)] {
            if (!shutdown().closing)
                fn();
        },
        Qt::QueuedConnection);
}

void beginGuiShutdown()
{
    std::unique_lock exclusive(shutdown().postLock);
    shutdown().closing = true;
}

bool guiShuttingDown() { return shutdown().closing; }

} // namespace app
