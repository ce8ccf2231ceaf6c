// SPDX-License-Identifier: MIT
#include "remote_wiring.h"

#include "board_microphone.h"
#include "gui_thread.h"
#include "main_window.h"
#include "own_sounds.h"
#include "program.h"
#include "visibility.h"
#include "window_description.h"

#include <QDBusConnection>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace app {

namespace {

// Leaves every microphone action unset when the program has no microphone. Otherwise each lambda
// captures the BoardMicrophone itself by reference, so that object must outlive the returned
// actions.
void addMicrophoneActions(remote::BoardActions& actions, Program& program)
{
    if (!program.microphone)
        return;
    playback::BoardMicrophone& mic = *program.microphone;
    actions.microphoneEnabled = [&mic] { return mic.settings().enabled; };
    actions.setMicrophoneEnabled = [&mic](bool on) { mic.setEnabled(on); };
    actions.muted = [&mic] { return mic.settings().muted; };
    actions.setMuted = [&mic](bool muted) { mic.setMuted(muted); };
    // Lists the microphone's sources in the order it gives them, each as its name and description
    // converted to QString.
    actions.microphoneSources = [&mic] {
        remote::SourceList list;
        for (const playback::RealSource& source : mic.sources())
            list.append({QString::fromStdString(source.name), QString::fromStdString(source.description)});
        return list;
    };
}

// The sound button a shortcut id plays: "play-clip-3" and "play-button-7" name it; 0 for the others.
int shortcutButton(const std::string& id)
{
    // std::atoi reads the digits after the prefix, so "play-clip-3" gives 3. A prefix followed by
    // no digits gives 0, the same as an id with neither prefix.
    for (const std::string prefix : {"play-clip-", "play-button-"})
        if (id.starts_with(prefix))
            return std::atoi(id.c_str() + prefix.size());
    return 0;
}

} // namespace

remote::BoardActions boardActions(MainWindow& window, Program& program)
{
    remote::BoardActions actions;
    // Start-up's last steps open the output after the window's first paint, and a call can come before that. The
    // first Play hands them to the GUI thread as a click runs them: there they run now or have already run to the
    // end.
    actions.play = [&program](int button) {
        // Until start-up has finished, the first Play runs finishStartup on the GUI thread. A
        // false result from runOnGuiThread means shutdown has begun, so nothing plays.
        if (!isStarted(program) && !runOnGuiThread([&program] { finishStartup(program); }))
            return; // shutting down
        pressSoundButton(program, button);
    };
    actions.stop = [&program] { stopPlayback(program); };
    actions.toggleWindow = [&window] { toggleWindowVisible(window); };
    actions.showWindow = [&window](const QString& token) { showWindow(window, token.toStdString()); };
    actions.windowVisible = [&window] {
        bool visible = false;
        // When runOnGuiThread runs nothing because the GUI is shutting down, visible keeps its
        // false.
        runOnGuiThread([&window, &visible] { visible = window.isVisible(); });
        return visible;
    };
    actions.buttons = [&window, &program] {
        QStringList captions;
        runOnGuiThread([&window, &captions] {
            // Captions are appended in button order, with an empty string for a missing 按钮N, so
            // index number - kFirstButton keeps matching the button number.
            for (int number = remote::kFirstButton; number <= remote::kLastButton; ++number) {
                const auto* button = window.control<QPushButton>(QStringLiteral("按钮%1").arg(number));
                captions.append(button ? button->text() : QString());
            }
        });
        remote::ButtonList buttons;
        // captions.value returns an empty string for an index it lacks. So when the GUI lambda did
        // not run, every button is still listed, with an empty caption and its own sound file.
        for (int number = remote::kFirstButton; number <= remote::kLastButton; ++number)
            buttons.append({number, captions.value(number - remote::kFirstButton), ownSoundFile(program, number)});
        return buttons;
    };
    addMicrophoneActions(actions, program);
    actions.shortcutKeys = [&program] {
        remote::ShortcutKeyList keys;
        // desktopKeys may only be touched on the GUI thread, so it is copied there. The button
        // number is 0 for shortcuts that name no button.
        runOnGuiThread([&program, &keys] {
            for (const auto& [id, key] : program.desktopKeys)
                keys.append({shortcutButton(id), QString::fromStdString(id), QString::fromStdString(key)});
        });
        return keys;
    };
    return actions;
}

void startBoardService(MainWindow& window, Program& program)
{
    QString why;
    // A failure here is only reported; the board keeps running without the bus, and why holds the
    // service's reason.
    if (!remote::serveBoardOnOwnThread(boardActions(window, program), QDBusConnection::sessionBus(), &why))
        std::fprintf(stderr, "qinglan-sfx: remote control unavailable (%s)\n", qPrintable(why));
}

} // namespace app
