// SPDX-License-Identifier: MIT
#include "audio_library_loader.h"
#include "hotkey_table.h"
#include "keyboard_backend.h"
#include "links.h"
#include "main_window.h"
#include "player.h"
#include "poll_timer_qt.h"
#include "program_files.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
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
    program->opener = new app::DesktopAddressOpener;
    hotkeys::KeyboardState* keyboard = hotkeys::createKeyboardState().release();
    program->shortcutsAvailable = keyboard != nullptr;
    program->hotkeyTable = new hotkeys::HotkeyTable(keyboard, *new hotkeys::QtPollTimerFactory);

    app::applyStartupSkin();
    app::MainWindow window;
    app::connectWindowEvents(window, *program);
    window.show();
    app::onMainWindowReady(window, *program);

    application.exec();
    return 0;
}
