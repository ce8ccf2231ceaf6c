// SPDX-License-Identifier: MIT
#include "audio_library_loader.h"
#include "button_sounds.h"
#include "keyboard_backend.h"
#include "links.h"
#include "main_window.h"
#include "player.h"
#include "poll_timer_qt.h"
#include "program_files.h"
#include "startup.h"

#include <QApplication>

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    hotkeys::ShortcutMode shortcutMode = hotkeys::ShortcutMode::Auto;
    for (int i = 1; i < argc; ++i) {
        constexpr std::string_view kOption = "--shortcuts=";
        const std::string_view argument = argv[i];
        if (!argument.starts_with(kOption))
            continue;
        const auto mode = hotkeys::parseShortcutMode(argument.substr(kOption.size()));
        if (!mode) {
            std::fprintf(stderr, "qinglan-sfx: bad option %s\nusage: qinglan-sfx [--shortcuts=auto|x11|portal|none]\n",
                         argv[i]);
            return 2;
        }
        shortcutMode = *mode;
    }

    QApplication application(argc, argv);
    // Closing the window ends the program explicitly (see connectWindowEvents); hiding it never does.
    QApplication::setQuitOnLastWindowClosed(false);

    // Shortcut actions and bounce runs are detached threads that nobody waits for, and one may still be inside the
    // player, the audio library or the hotkey table while main returns. These objects are therefore made once and
    // never destroyed: the process takes them with it. Held from static storage, so leak checkers see them in use.
    static auto* const program = new app::Program;
    program->libraryFile = playback::libraryFilePath();
    program->settingsFile = playback::settingsFilePath();
    program->audio = new playback::LoadedAudioLibrary(program->libraryFile, &app::reportLibraryFailure);
    program->player = new playback::Player(*program->audio);
    program->buttonSounds = new playback::ButtonSounds(program->settingsFile);
    program->opener = new app::DesktopAddressOpener;
    program->shortcuts = hotkeys::createShortcutService(shortcutMode, *new hotkeys::QtPollTimerFactory).release();

    app::applyStartupSkin();
    app::MainWindow window;
    app::connectWindowEvents(window, *program);
    window.show();
    app::onMainWindowReady(window, *program);

    application.exec();
    return 0;
}
