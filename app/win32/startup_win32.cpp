// SPDX-License-Identifier: MIT
#include "startup_win32.h"

#include "button_menu_win32.h"
#include "button_shortcuts.h"
#include "button_sound.h"
#include "contact_info.h"
#include "gui_thread_win32.h"
#include "own_shortcuts_win32.h"
#include "shortcut_bindings.h"
#include "visibility_win32.h"
#include "wide_text.h"

#include <commctrl.h>

#include <cstdio>

namespace app::win32 {

namespace {

constexpr const char* kDeviceList = "组合框1";
constexpr const char* kSlider = "滑块条1";
constexpr const char* kContactTicker = "透明标签3";

} // namespace

ButtonMenuHooks buttonMenuHooks(Program& program)
{
    ButtonMenuHooks hooks;
    hooks.setShortcut = [&program](int button) { askForButtonShortcut(program, button); };
    hooks.clearShortcut = [&program](int button) { clearButtonShortcut(program, button); };
    hooks.hasOwnShortcut = [&program](int button) { return program.buttonShortcuts.contains(button); };
    if (program.buttonSounds) {
        hooks.chooseSound = [&program](int button) {
            if (program.ownSounds)
                program.ownSounds->choose(button);
        };
        hooks.restoreSound = [&program](int button) {
            if (program.ownSounds)
                program.ownSounds->restore(button);
        };
        hooks.hasOwnSound = [&program](int button) { return program.buttonSounds->ownSound(button).has_value(); };
    }
    return hooks;
}

WindowEvents windowEvents(Program& program)
{
    WindowEvents events;
    events.soundButton = [&program](int clipId) { playButtonSound(program, clipId); };
    events.soundButtonMenu = [&program](int clipId, POINT at) {
        showButtonMenu(program.window->handle(), clipId, at, buttonMenuHooks(program));
    };
    events.stop = [&program] { stopPlayback(program); };
    events.slider = [&program](int position) { applySliderVolume(program, position); };
    events.outputPicked = [&program] {
        if (program.outputList)
            switchOutput(program, *program.outputList);
    };
    // Outputs come and go while the board runs (the library keeps their numbers): the list shows those there now.
    events.outputListOpening = [&program] {
        if (program.outputList) {
            playback::refreshDeviceList(*program.audio, *program.outputList);
            playback::noteOutputInUse(*program.audio, *program.outputList, program.settingsFile);
        }
    };
    events.webLinks = [&program] {
        if (program.opener)
            openWebPages(*program.opener);
    };
    events.toggleVisible = [&program] { toggleWindowVisible(program.window->handle()); };
    events.surfaceMouseMoved = [&program] {
        if (program.decorations)
            program.decorations->surfaceMouseMoved();
    };
    events.closing = [&program] { onMainWindowClosing(program); };
    events.destroyed = [&program] {
        // The icon leaves the notification area, and the clock and animations stop, with the window.
        program.trayIcon.reset();
        program.decorations.reset();
        program.ownSounds.reset();
    };
    return events;
}

void onMainWindowReady(Program& program)
{
    MainWindow& window = *program.window;

    // 1. The device record that the enumeration fills lives inside the listing, for that call only.

    // 2, 3. The library file beside the program: written only when missing, then marked hidden.
    installLibraryFile(program);

    // 4. The seven shortcuts, then those the user gave to sound buttons, bound as one list; the first registration
    // starts the 10 ms key poll, which runs inside this thread's message loop, so no shortcut fires before this
    // sequence has ended. A shortcut plays on a thread of its own and a file answers on another: the button's tooltip
    // follows on this thread.
    hotkeys::ShortcutActions actions;
    HWND handle = window.handle();
    actions.toggleWindow = [handle] { toggleWindowVisible(handle); };
    actions.playClip = [&program](int clipId) { playButtonSound(program, clipId); };
    actions.stop = [&program] { stopPlayback(program); };
    program.fixedShortcuts = hotkeys::shortcutList(actions, buttonCaption);
    program.ownSounds = std::make_unique<OwnSoundButtons>(program);
    program.ownSoundAsked = [&program, handle](int button) {
        postToWindowThread(handle, [&program, button] {
            if (program.ownSounds)
                program.ownSounds->await(button);
        });
    };
    program.ownSoundPlayed = [&program, handle](int button, bool opened) {
        postToWindowThread(handle, [&program, button, opened] {
            if (program.ownSounds)
                program.ownSounds->refresh(button, opened);
        });
    };
    loadOwnShortcuts(program);
    bindShortcuts(program);

    // 5. The skin: the Windows controls keep the system's own look.

    // 6, 7, 8. The first slideshow pictures, the clock that drives the slideshow and the ticker, the ticker's text.
    if (program.decorations) {
        program.decorations->showFirstSlides();
        program.decorations->setClockPeriod(kClockPeriod);
        program.decorations->setLabelText(kContactTicker, app::contactText());
    }

    // 9. The tray icon: each of its events hides or shows the window.
    program.trayIcon =
        std::make_unique<TrayIcon>(TrayHandlers{[handle](TrayEvent) { toggleWindowVisible(handle); }, {}});

    // 10, 11. The outputs (the first call into the audio library, which loads it) and the stored one.
    program.outputList = std::make_unique<ComboDeviceList>(window.control(kDeviceList));
    listOutputs(program, *program.outputList);
    openStoredOutput(program, *program.outputList);
    program.outputList->onPointerEnter(
        [&program] { playback::noteOutputInUse(*program.audio, *program.outputList, program.settingsFile); });

    // 12. Full volume; the slider shows it (a position the program sets is not reported back).
    SendMessageW(window.control(kSlider), TBM_SETPOS, TRUE, setStartupVolume(program));

    // 13. The keyboard focus goes to the window itself.
    SetForegroundWindow(handle);
    SetFocus(handle);
}

void onMainWindowClosing(Program& program) { closeOutput(program); }

void reportLibraryFailure(const std::string& libraryFile, const std::string& function)
{
    // The same line as on Linux, for whoever started the program from a console.
    std::fprintf(stderr, "qinglan-sfx: cannot load %s from the audio library %s\n", function.c_str(),
                 libraryFile.c_str());
    std::fflush(stderr);
    MessageBoxW(nullptr, widen(libraryFailureMessage(libraryFile, function)).c_str(), widen(kWindowTitle).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    // Ends every thread at once: a shortcut's thread or the GUI thread may be the one that asked.
    ExitProcess(1);
}

} // namespace app::win32
