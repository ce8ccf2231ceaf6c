// SPDX-License-Identifier: MIT
#include "startup.h"

#include "asset_store.h"
#include "board_startup.h"
#include "button_sound.h"
#include "clock_tick.h"
#include "combo_device_list.h"
#include "contact_info.h"
#include "decorations.h"
#include "desktop_keys.h"
#include "gui_thread.h"
#include "links.h"
#include "main_window.h"
#include "own_shortcuts.h"
#include "own_sounds.h"
#include "skin.h"
#include "tray_icon.h"
#include "tray_menu_wiring.h"
#include "visibility.h"
#include "widgets/picture_box.h"
#include "window_description.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace app {

namespace {

constexpr int kSkinScheme = 3;
QString messengerLink()
{
    return QString::fromUtf8(contact::kMessengerLinkPrefix) + QString::fromUtf8(contact::kMessengerAccount);
}

// Every position change the user makes, as the slider reports it while it moves.
void sliderMoved(Program& program, const QSlider& slider) { applySliderVolume(program, slider.sliderPosition()); }

// Runs start-up's last steps after the window's first paint, or after kFirstPaintWaitMs if it is never painted.
class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget& window, Program& program) : QObject(&window), m_program(program)
    {
        window.installEventFilter(this);
        QTimer::singleShot(kFirstPaintWaitMs, this, [this] { finish(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // After the paint has been handed to the screen, not in the middle of it.
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, [this] { finish(); });
        return false;
    }

private:
    static constexpr int kFirstPaintWaitMs = 500;
    void finish()
    {
        finishStartup(m_program);
        deleteLater();
    }
    Program& m_program;
};

} // namespace

void playSoundButton(Program& program, int clipId) { pressSoundButton(program, clipId); }

void stopButtonClicked(Program& program) { stopPlayback(program); }

ButtonMenuHooks makeButtonMenuHooks(MainWindow& window, Program& program)
{
    ButtonMenuHooks hooks;
    hooks.setShortcut = [&window, &program](int button) { askForButtonShortcut(&window, program, button); };
    hooks.clearShortcut = [&program](int button) { clearButtonShortcut(program, button); };
    hooks.hasOwnShortcut = [&program](int button) { return hasButtonShortcut(program, button); };
    if (program.buttonSounds) {
        hooks.chooseSound = [&window, &program](int button) { chooseOwnSound(window, program, button); };
        hooks.restoreSound = [&window, &program](int button) { restoreOwnSound(window, program, button); };
        hooks.hasOwnSound = [&program](int button) { return program.buttonSounds->ownSound(button).has_value(); };
    }
    return hooks;
}

void connectWindowEvents(MainWindow& window, Program& program)
{
    for (const ControlDescription& d : windowDescription()) {
        if (d.clipId == 0)
            continue;
        const int clipId = d.clipId;
        QObject::connect(window.control<QPushButton>(QString::fromUtf8(d.name)), &QPushButton::clicked, &window,
                         [&program, clipId] { playSoundButton(program, clipId); });
    }
    installButtonMenus(window, makeButtonMenuHooks(window, program));
    // A shortcut plays on a thread of its own, and a file answers on another; the tooltip follows on the GUI thread,
    // while the window is there.
    const QPointer<MainWindow> shown(&window);
    program.ownSoundAsked = [shown, &program](int button) {
        postToGuiThread([shown, &program, button] {
            if (shown)
                awaitOwnSound(*shown, program, button);
        });
    };
    program.ownSoundPlayed = [shown, &program](int button, bool opened) {
        postToGuiThread([shown, &program, button, opened] {
            if (shown)
                refreshSoundButton(*shown, program, button, opened);
        });
    };
    QObject::connect(window.control<QPushButton>(QStringLiteral("超级按钮1")), &QPushButton::clicked, &window,
                     [&program] { stopButtonClicked(program); });
    QObject::connect(window.control<QPushButton>(QStringLiteral("按钮91")), &QPushButton::clicked, &window,
                     [&window] { toggleWindowVisible(window); });

    // actionTriggered is the slider's scroll notification: one per line or page step, per drag move and per wheel
    // step, all made by the user; setValue() from the program raises none. The release of a dragged thumb is one
    // more user notification; the end of the gesture itself is not reported.
    auto* slider = window.control<QSlider>(QStringLiteral("滑块条1"));
    QObject::connect(slider, &QSlider::actionTriggered, &window,
                     [&program, slider](int) { sliderMoved(program, *slider); });
    QObject::connect(slider, &QSlider::sliderReleased, &window, [&program, slider] { sliderMoved(program, *slider); });

    // activated() is the user's confirmed pick, also of the item already selected; the program's own selections
    // do not raise it.
    auto* devices = window.control<QComboBox>(QStringLiteral("组合框1"));
    QObject::connect(devices, &QComboBox::activated, &window, [&program, devices](int) {
        ComboDeviceList list(*devices);
        switchOutput(program, list);
    });

    if (program.opener)
        connectLinks(window, *program.opener);
    wireDecorations(window);

    QObject::connect(&window, &MainWindow::closeRequested, &window, [&program] {
        onMainWindowClosing(program);
        // A tray icon or a hidden window must not keep the program up once its window is closed. exit() rather than
        // quit(): quit() would ask every window to close once more.
        QCoreApplication::exit(0);
    });
}

void applyStartupSkin()
{
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyFlatSkin(*application, kSkinScheme);
}

void onMainWindowReady(MainWindow& window, Program& program)
{
    StartupSteps steps;
    steps.showFirstView = [&window] {
        // The flat skin (already on when main put it on first).
        applyStartupSkin();
        // Where the three slideshow cycles begin; from now on the clock drives the slideshow and the contact ticker.
        window.control<PictureBox>(QStringLiteral("图片框4"))->setPicture(assets::slideshowPicture(1));
        window.control<PictureBox>(QStringLiteral("图片框6"))->setPicture(assets::slideshowPicture(15));
        window.control<PictureBox>(QStringLiteral("图片框5"))->setPicture(assets::slideshowPicture(8));
        auto* timer = window.findChild<QTimer*>(QStringLiteral("时钟1"));
        timer->setInterval(decor::kClockPeriod);
        timer->start();
        // The contact ticker, and the messenger link that the link controls read.
        window.control<QLabel>(QStringLiteral("透明标签3"))->setText(QString::fromStdString(contactText()));
        window.control<QLabel>(QStringLiteral("透明标签4"))->setText(messengerLink());
    };
    auto tray = std::make_shared<TrayIcon*>(nullptr);
    steps.installTray = [&window, tray] { *tray = &installTrayIcon(window); };
    steps.toggleWindow = [&window] { toggleWindowVisible(window); };
    steps.shortcutsMade = [&window, &program](hotkeys::ShortcutService& service) {
        service.setKeysListener(
            [&window, &program](const hotkeys::DesktopKeys& keys) { showDesktopKeys(window, program, keys); });
    };
    steps.outputList = [list = std::make_shared<ComboDeviceList>(
                            *window.control<QComboBox>(QStringLiteral("组合框1")))] { return list.get(); };
    // The tray's menu asks the open output whether it can carry the microphone.
    steps.outputOpened = [&window, &program, tray] { installTrayMenu(**tray, window, program); };
    steps.showVolume = [&window](int position) {
        auto* slider = window.control<QSlider>(QStringLiteral("滑块条1"));
        const QSignalBlocker quiet(slider);
        slider->setValue(position);
    };
    // The user's own sounds on buttons: read, checked, shown in the tooltips; the buttons take dropped files.
    steps.showOwnSounds = [&window, &program] { setUpOwnSounds(window, program); };
    steps.focusWindow = [&window] {
        window.activateWindow();
        window.setFocus(Qt::OtherFocusReason);
    };

    // The tray icon and the steps that reach the sound system wait for the first paint of a shown window.
    const bool shown = window.isVisible();
    startBoard(program, std::move(steps), shown ? LastSteps::Later : LastSteps::Now);
    if (shown)
        new FirstPaintWatch(window, program);
}

void onMainWindowClosing(Program& program)
{
    // Threads still running a shortcut stop reaching into the window from here on.
    beginGuiShutdown();
    abandonStartup(program); // start-up's last steps, if still waiting, no longer run
    closeOutput(program);
}

void reportLibraryFailure(const std::string& libraryFile, const std::string& function)
{
    const QString message = QString::fromStdString(libraryFailureMessage(libraryFile, function));
    std::fprintf(stderr, "qinglan-sfx: cannot load %s from the audio library %s\n", function.c_str(),
                 libraryFile.c_str());
    std::fflush(stderr);

    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QString platform = QGuiApplication::platformName();
    const bool display = application && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    auto showAndExit = [message, display] {
        if (display)
            QMessageBox::critical(nullptr, QString::fromUtf8(kWindowTitle), message);
        std::exit(1);
    };
    if (!application || QThread::currentThread() == application->thread()) {
        showAndExit();
        return;
    }
    // A shortcut's thread may hold the player while the GUI thread waits for it, so it must not wait for the GUI
    // thread in turn: the message goes over to it and this call fails like any other.
    QMetaObject::invokeMethod(application, showAndExit, Qt::QueuedConnection);
}

} // namespace app
