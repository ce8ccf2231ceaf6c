// SPDX-License-Identifier: MIT
// The Windows program: the board in a plain Win32 window built from the window description.
#include "audio_library_loader.h"
#include "board_microphone.h"
#include "button_sounds.h"
#include "crash_report.h"
#include "monitor_output.h"
#include "own_shortcuts_win32.h"
#include "player.h"
#include "program_files.h"
#include "remote_control_win32.h"
#include "shortcut_service_hook.h"
#include "startup_win32.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    using namespace app::win32;
    // Libraries loaded later (dbghelp, shell extensions of the file dialog) come from the program's folder and
    // System32, never from the current folder or PATH.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    // One board per session: an action or a second start is carried to it before anything of a board is made.
    static auto* const link = remote::makeSessionLink().release();
    if (const std::optional<int> status = runCommandLine(*link))
        return *status;
    // The log beside the settings file gets stderr and crashes from here on, before the audio library is loaded.
    static auto* const log = new diagnostics::LogFile(playback::settingsFilePath().parent_path() / "qinglan-sfx.log");
    diagnostics::captureStandardError(*log);
    diagnostics::startCrashReport(*log);
    diagnostics::crashIfAskedForTest();
    // Shortcut actions are detached threads that nobody waits for, and one may still be inside the player or the
    // audio library while the program ends: these objects are made once and never destroyed.
    static auto* const program = new Program;
    program->libraryFile = playback::libraryFilePath();
    program->settingsFile = playback::settingsFilePath();
    auto* const library = new playback::LoadedAudioLibrary(program->libraryFile, &reportLibraryFailure);
    program->audio = library;
    program->player = new playback::Player(*program->audio);
    program->monitor = new playback::MonitorOutput(*library, *library, program->settingsFile);
    program->buttonSounds = new playback::ButtonSounds(program->settingsFile);
    // The real microphone passed through into the picked output, a chat's cable; none until the user picks one, since
    // the picked output may as well be the speakers.
    program->microphone = new playback::BoardMicrophone(*library, program->settingsFile,
                                                        playback::MicrophoneSettings{true, std::nullopt});
    program->opener = new ShellAddressOpener;

    auto* const window = new MainWindow(windowEvents(*program));
    program->window = window;
    if (!window->create(instance))
        return 1;
    // The keys are watched from here on (the window is there to tell about a program running as administrator),
    // but no shortcut fires before the start-up sequence has ended.
    program->shortcuts = hotkeys::createHookShortcutService([] { tellElevatedFront(*program); }).release();
    if (program->shortcuts)
        program->shortcuts->setPaused(true);
    program->decorations = std::make_unique<Decorations>(window->handle(), window->fonts(), *program->opener);
    window->buildControls([](const app::ControlDescription& d, const ControlParent& parent) {
        return program->decorations->addControl(d, parent);
    });
    window->show();
    onMainWindowReady(*program);
    serveRemoteControl(*link, *program);
    if (program->shortcuts)
        program->shortcuts->setPaused(false);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Alt+F4 asks the window to close whichever control has the keyboard: a drop-down list would keep it.
        if (message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 && IsChild(window->handle(), message.hwnd)) {
            PostMessageW(window->handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
            continue;
        }
        // Tab and the arrow keys move the focus between the controls, as in a dialog.
        if (IsDialogMessageW(window->handle(), &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
