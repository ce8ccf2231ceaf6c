// SPDX-License-Identifier: MIT
#include "startup.h"

#include "asset_store.h"
#include "board_microphone.h"
#include "button_sound.h"
#include "combo_device_list.h"
#include "contact_info.h"
#include "decorations.h"
#include "desktop_keys.h"
#include "gui_thread.h"
#include "links.h"
#include "main_window.h"
#include "output_devices.h"
#include "own_shortcuts.h"
#include "own_sounds.h"
#include "player.h"
#include "program_files.h"
#include "shortcut_bindings.h"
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

namespace app {

namespace {

constexpr int kSkinScheme = 3;
constexpr int kTimerPeriodMs = 2500;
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

void playSoundButton(Program& program, int clipId)
{
    // A click on the GUI thread can come before start-up's last steps have opened the output; a shortcut cannot,
    // since the shortcuts are registered by those steps.
    if (!program.audioOpened && QThread::currentThread() == QCoreApplication::instance()->thread())
        finishStartup(program);
    playButtonSound(program, clipId);
}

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
    // 1. The device record that the enumeration fills lives inside fillDeviceList, for that call only.

    // 2, 3. The library file beside the program: written only when missing, then made an ordinary file.
    installLibraryFile(program);

    // 4. The shortcuts: with the output, below.

    // 5. The flat skin (already on when main put it on first).
    applyStartupSkin();

    // 6. Where the three slideshow cycles begin.
    window.control<PictureBox>(QStringLiteral("图片框4"))->setPicture(assets::slideshowPicture(1));
    window.control<PictureBox>(QStringLiteral("图片框6"))->setPicture(assets::slideshowPicture(15));
    window.control<PictureBox>(QStringLiteral("图片框5"))->setPicture(assets::slideshowPicture(8));

    // 7. From now on the timer drives the slideshow and the contact ticker.
    auto* timer = window.findChild<QTimer*>(QStringLiteral("时钟1"));
    timer->setInterval(kTimerPeriodMs);
    timer->start();

    // 8. The contact ticker, and the messenger link that the link controls read.
    window.control<QLabel>(QStringLiteral("透明标签3"))->setText(QString::fromStdString(contactText()));
    window.control<QLabel>(QStringLiteral("透明标签4"))->setText(messengerLink());

    // 9. The tray icon, 10, 11. the output devices: after the first paint, below.
    program.startupWindow = &window;
    if (window.isVisible())
        new FirstPaintWatch(window, program);
    else
        finishStartup(program);

    // 12. Full volume; the slider shows it without reporting a change of its own.
    {
        auto* slider = window.control<QSlider>(QStringLiteral("滑块条1"));
        const QSignalBlocker quiet(slider);
        slider->setValue(setStartupVolume(program));
    }

    // The user's own sounds on buttons: read, checked, shown in the tooltips; the buttons take dropped files.
    setUpOwnSounds(window, program);

    // 13. The keyboard focus goes to the window itself.
    window.activateWindow();
    window.setFocus(Qt::OtherFocusReason);
}

void finishStartup(Program& program)
{
    if (program.audioOpened || !program.startupWindow)
        return;
    program.audioOpened = true;
    MainWindow& window = *program.startupWindow;
    program.startupWindow = nullptr;

    // 9. The tray icon.
    TrayIcon& tray = installTrayIcon(window);

    if (!program.shortcuts && program.makeShortcuts)
        program.shortcuts = program.makeShortcuts().release(); // kept for the process's life, like the others
    if (program.shortcuts)
        program.shortcuts->setKeysListener(
            [&window, &program](const hotkeys::DesktopKeys& keys) { showDesktopKeys(window, program, keys); });

    // 4. The seven shortcuts, then those the user gave to sound buttons, bound as one list; on X11 the first
    // registration starts the key poll, which therefore never fires before the output below is open.
    hotkeys::ShortcutActions actions;
    actions.toggleWindow = [&window] { toggleWindowVisible(window); };
    actions.playClip = [&program](int clipId) { playSoundButton(program, clipId); };
    actions.stop = [&program] { stopButtonClicked(program); };
    // The desktop shows the key beside a shortcut's description itself: captions without their key.
    program.fixedShortcuts = hotkeys::shortcutList(actions, buttonCaption);
    loadOwnShortcuts(program);
    bindShortcuts(program);

    // 10, 11. The output devices (the first call into the audio library, which loads it) and the stored device.
    auto* devices = window.control<QComboBox>(QStringLiteral("组合框1"));
    ComboDeviceList list(*devices);
    listOutputs(program, list);
    // The microphone's settings first, so that it is made with the output as the user left it.
    if (program.microphone)
        program.microphone->start();
    openStoredOutput(program, list);
    // The tray's menu asks the open output whether it can carry the microphone.
    installTrayMenu(tray, window, program);
}

void onMainWindowClosing(Program& program)
{
    // Threads still running a shortcut stop reaching into the window from here on.
    beginGuiShutdown();
    program.startupWindow = nullptr; // start-up's last steps, if still pending, no longer run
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
