// SPDX-License-Identifier: MIT
#include "audio_library_loader.h"
#include "board_instance.h"
#include "board_microphone.h"
#include "board_service.h"
#include "button_sounds.h"
#include "command_line.h"
#include "gnome_offer.h"
#include "gnome_registration.h"
#include "keyboard_backend.h"
#include "links.h"
#include "main_window.h"
#include "monitor_output.h"
#include "player.h"
#include "poll_timer_qt.h"
#include "program_files.h"
#include "remote_wiring.h"
#include "startup.h"
#include "termination.h"
#include "warm_up.h"

#include <QApplication>
#include <QDBusConnection>

#include <cstdio>

// The sound board itself, loaded by the program's front end (front_end.cpp) when the command line has no action, or
// one that registers the shortcuts with GNOME.
extern "C" __attribute__((visibility("default"))) int qinglan_board_main(int argc, char** argv)
{
    const remote::CommandLine command = remote::parseCommandLine(std::vector<std::string>(argv, argv + argc));
    if (command.command == remote::Command::RegisterShortcuts ||
        command.command == remote::Command::UnregisterShortcuts)
        return app::runRegistrationCommand(command.command == remote::Command::RegisterShortcuts, stdout, stderr);
    if (command.command != remote::Command::StartBoard)
        return remote::kExitUsage; // the front end answers actions itself

    hotkeys::ShortcutMode shortcutMode = hotkeys::ShortcutMode::Auto;
    if (!command.shortcuts.empty()) {
        const auto mode = hotkeys::parseShortcutMode(command.shortcuts);
        if (!mode) {
            std::fprintf(stderr, "qinglan-sfx: bad option --shortcuts=%s\n\n%s", command.shortcuts.c_str(),
                         remote::usageText().c_str());
            return 2;
        }
        shortcutMode = *mode;
    }

    app::beginFontConfigurationLoad();
    QApplication application(argc, argv);
    // Closing the window ends the program explicitly (see connectWindowEvents); hiding it never does.
    QApplication::setQuitOnLastWindowClosed(false);

    // One board per session, decided before any window, tray icon, key poll or audio device exists.
    const remote::StartDecision start = remote::claimBoardOrShowRunning(QDBusConnection::sessionBus());
    switch (start.outcome) {
    case remote::StartOutcome::HandedOver:
        return 0;
    case remote::StartOutcome::NoAnswer:
        std::fprintf(stderr, "qinglan-sfx: a sound board is already running in this session but does not answer (%s)\n",
                     qPrintable(start.detail));
        return 1;
    case remote::StartOutcome::NoSessionBus:
        std::fprintf(stderr, "qinglan-sfx: no session bus (%s); running without remote control\n",
                     qPrintable(start.detail));
        break;
    case remote::StartOutcome::OwnBoard:
        break;
    }
    const app::PicturePrefetch firstViewPictures(app::firstViewPictures());

    // Shortcut actions and bounce runs are detached threads that nobody waits for, and one may still be inside the
    // player, the audio library or the hotkey table while main returns. These objects are therefore made once and
    // never destroyed: the process takes them with it. Held from static storage, so leak checkers see them in use.
    static auto* const program = new app::Program;
    program->libraryFile = playback::libraryFilePath();
    program->settingsFile = playback::settingsFilePath();
    auto* const library = new playback::LoadedAudioLibrary(program->libraryFile, &app::reportLibraryFailure);
    program->audio = library;
    program->player = new playback::Player(*program->audio);
    program->buttonSounds = new playback::ButtonSounds(program->settingsFile);
    program->microphone = new playback::BoardMicrophone(*library, program->settingsFile);
    program->monitor = new playback::MonitorOutput(*library, *library, program->settingsFile);
    program->opener = new app::DesktopAddressOpener;
    static auto* const pollTimers = new hotkeys::QtPollTimerFactory; // held here too: no shortcut service may keep it
    program->makeShortcuts = [shortcutMode] {
        return hotkeys::createShortcutService(shortcutMode, *pollTimers, app::gnomeOffer(program->settingsFile));
    };

    app::applyStartupSkin();
    app::MainWindow window;
    app::connectWindowEvents(window, *program);
    app::closeOnTerminateSignal(window);
    window.show();
    app::onMainWindowReady(window, *program);

    if (start.outcome == remote::StartOutcome::OwnBoard)
        app::startBoardService(window, *program);

    application.exec();
    return 0;
}
