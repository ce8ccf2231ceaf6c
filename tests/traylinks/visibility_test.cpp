// SPDX-License-Identifier: MIT
#include "tray_icon.h"
#include "visibility.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Runs the GUI thread (clicks, events) until done is set or the deadline passes; false on the deadline.
template <class Work>
bool serveUntil(const std::atomic<bool>& done, int deadlineMs, Work work)
{
    QElapsedTimer clock;
    clock.start();
    while (!done) {
        if (clock.elapsed() > deadlineMs)
            return false;
        work();
        QCoreApplication::processEvents();
    }
    return true;
}

TEST(Visibility, ShowingAgainKeepsPlaceAndControlState)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* check = new QCheckBox(&window);
    auto* slider = new QSlider(Qt::Horizontal, &window);
    slider->move(0, 40);
    window.setGeometry(120, 90, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit->setText(QStringLiteral("still here"));
    check->setChecked(true);
    slider->setValue(37);
    const QRect before = window.geometry();

    app::toggleWindowVisible(window);
    EXPECT_FALSE(window.isVisible());
    app::toggleWindowVisible(window);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
    EXPECT_EQ(edit->text(), QStringLiteral("still here"));
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(slider->value(), 37);
}

// A hotkey thread toggles while the GUI thread is busy with clicks and toggles of its own: every toggle lands once
// (the parity of the total decides the end state), nothing deadlocks, the clicks keep being served.
TEST(Visibility, TogglesFromAnotherThreadWhileTheGuiThreadIsBusy)
{
    constexpr int kWorkerToggles = 1000;
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("x"), &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < kWorkerToggles; ++i)
            app::toggleWindowVisible(window);
        done = true;
    });
    int guiToggles = 0;
    int round = 0;
    const bool finished = serveUntil(done, 60000, [&] {
        QTest::mouseClick(button, Qt::LeftButton);
        if (++round % 7 == 0) {
            app::toggleWindowVisible(window);
            ++guiToggles;
        }
    });
    if (!finished) {
        worker.detach();
        FAIL() << "the toggling thread did not finish: deadlock";
    }
    worker.join();

    EXPECT_GT(clicks, 0);
    EXPECT_EQ(window.isVisible(), (kWorkerToggles + guiToggles) % 2 == 0)
        << "worker 1000 toggles, GUI thread " << guiToggles;
}

// The program ends on a close request, also while a hotkey thread waits on a toggle and while the window is hidden
// (where quit-on-last-window-closed would not fire). The child process below is the program; a hang is a failure.
struct CloseCase {
    const char* name;
    const char* mode;
};

class CloseEndsProgram : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseEndsProgram, ProcessExits)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--close-child"),
                                                          QString::fromLatin1(GetParam().mode)});
    ASSERT_TRUE(child.waitForStarted());
    const bool ended = child.waitForFinished(15000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the program did not end after the close request";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Visibility, CloseEndsProgram,
                         ::testing::Values(CloseCase{"WhileTogglingFromAnotherThread", "toggling"},
                                           CloseCase{"WhileHidden", "hidden"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The child: a window with the tray icon, closed 300 ms into the loop. "toggling": a thread toggles without pause
// and is joined after the loop, so a toggle that waits on the ended loop hangs the process.
int runCloseChild(QApplication& application, const QString& mode)
{
    QWidget window;
    app::installTrayIcon(window);
    window.show();
    std::atomic<bool> stop{false};
    std::thread toggler;
    if (mode == QLatin1String("toggling")) {
        toggler = std::thread([&] {
            while (!stop)
                app::toggleWindowVisible(window);
        });
    } else {
        window.hide();
    }
    QTimer::singleShot(300, &window, [&window] { window.close(); });
    const int status = application.exec();
    stop = true;
    if (toggler.joinable())
        toggler.join();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // Without an X server the X11 tests report the missing service themselves instead of the platform aborting.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--close-child")
        return runCloseChild(application, QString::fromLocal8Bit(argv[2]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
