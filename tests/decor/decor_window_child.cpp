// SPDX-License-Identifier: MIT
#include "decor_window_child.h"

#include "decor_test_window.h"
#include "gui_thread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <thread>

int runCloseDuringBounceChild(int argc, char** argv)
{
    int topAtClose = 0;
    qint64 quitMs = -1;
    {
        QApplication application(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        DecoratedWindow decorated;
        // As the program closes: nothing more is posted to the GUI thread from here on, then the loop ends.
        QObject::connect(decorated.window.get(), &app::MainWindow::closeRequested, [] {
            app::beginGuiShutdown();
            QCoreApplication::quit();
        });
        decorated.window->show();
        decorated.tick();
        QTest::qWait(300); // the label is part way up

        QElapsedTimer sinceClose;
        QTimer::singleShot(0, [&] {
            topAtClose = decorated.label()->y();
            sinceClose.start();
            decorated.window->close();
        });
        application.exec();
        quitMs = sinceClose.elapsed();
        decorated.window.reset();
    }
    // The bounce thread wakes while no application exists any more; it must end quietly.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::printf("top-at-close=%d quit-ms=%lld\n", topAtClose, static_cast<long long>(quitMs));
    return 0;
}
