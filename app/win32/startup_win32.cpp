// SPDX-License-Identifier: MIT
#include "startup_win32.h"

#include "board_microphone.h"
#include "board_startup.h"
#include "button_menu_win32.h"
#include "button_shortcuts.h"
#include "clock_tick.h"
#include "contact_info.h"
#include "file_problems.h"
#include "gui_thread_win32.h"
#include "ini_file.h"
#include "microphone_levels_win32.h"
#include "monitor_output.h"
#include "own_shortcuts_win32.h"
#include "tray_menu_win32.h"
#include "visibility_win32.h"
#include "wide_text.h"

#include <commctrl.h>

#include <cstdio>

namespace app::win32 {

namespace {

constexpr const char* kDeviceList = "组合框1";
constexpr const char* kSlider = "滑块条1";
constexpr const char* kContactTicker = "透明标签3";

// A settings change that still cannot be written after the retries gets one box per file and run, shown on the
// window's thread whichever thread wrote; the line also goes to stderr (and so into the log).
void tellWriteFailures(HWND window)
{
    static WriteFailureNotice notice;
    playback::setWriteFailureListener([window](const std::filesystem::path& file, playback::WriteResult why) {
        std::fprintf(stderr, "qinglan-sfx: cannot write %s (%d)\n", narrow(file.wstring()).c_str(),
                     static_cast<int>(why));
        std::fflush(stderr);
        if (std::optional<std::string> text = notice.message(file, why)) {
            postToWindowThread(window, [window, text = std::move(*text)] {
                MessageBoxW(window, widen(text).c_str(), widen(kWindowTitle).c_str(), MB_OK | MB_ICONWARNING);
            });
        }
    });
}

// Nothing can be played without the library file, and the folder takes none: the box says where and what to do, and
// start-up ends as a failed start.
[[noreturn]] void reportFolderNotWritable(HWND window, const std::filesystem::path& folder)
{
    std::fprintf(stderr, "qinglan-sfx: cannot write the audio library into the folder %s\n",
                 narrow(folder.wstring()).c_str());
    std::fflush(stderr);
    MessageBoxW(window, widen(folderNotWritableMessage(folder)).c_str(), widen(kWindowTitle).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    ExitProcess(1);
}

} // namespace

ButtonMenuHooks buttonMenuHooks(Program& program)
{
    ButtonMenuHooks hooks;
    hooks.setShortcut = [&program](int button) { askForButtonShortcut(program, button); };
    hooks.clearShortcut = [&program](int button) { clearButtonShortcut(program, button); };
    hooks.hasOwnShortcut = [&program](int button) { return hasButtonShortcut(program, button); };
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
    events.soundButton = [&program](int clipId) { pressSoundButton(program, clipId); };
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

std::vector<TrayMenuItem> trayMenu(Program& program)
{
    HWND window = program.window->handle();
    TrayMenuState state;
    TrayMenuHooks hooks;
    hooks.toggleWindow = [window] { toggleWindowVisible(window); };
    hooks.stop = [&program] { stopPlayback(program); };
    hooks.quit = [window] { PostMessageW(window, WM_CLOSE, 0, 0); };
    if (playback::BoardMicrophone* mic = program.microphone) {
        state.ownMicrophone = false; // the picked output carries the voice
        state.supported = mic->supported();
        state.settings = mic->settings();
        if (state.supported)
            state.sources = mic->sources();
        state.muteShortcut = hotkeys::combinationText(program.muteShortcut);
        hooks.setSource = [mic](const std::optional<std::string>& source) { mic->setSource(source); };
        hooks.setMuted = [mic](bool muted) { mic->setMuted(muted); };
        hooks.showLevels = [&program, mic] {
            const playback::MicrophoneSettings now = mic->settings();
            showMicrophoneLevels(program.window->handle(), program.window->fonts(), now.voiceLevel, now.effectsLevel,
                                 [mic](int voice, int effects) { mic->setLevels(voice, effects); });
        };
        if (program.shortcuts) {
            hooks.askMuteShortcut = [&program] { askForMuteShortcut(program); };
            hooks.clearMuteShortcut = [&program] { clearMuteShortcut(program); };
        }
    } else {
        state.hasMicrophone = false;
    }
    if (program.monitor) {
        state.hasMonitor = true;
        state.monitor = program.monitor->name();
        state.monitorState = program.monitor->state();
        state.outputs = playback::listOutputNames(*program.audio);
        hooks.setMonitor = [monitor = program.monitor](const std::string& output) { monitor->pick(output); };
    }
    return trayMenuItems(state, hooks);
}

void onMainWindowReady(Program& program)
{
    MainWindow& window = *program.window;
    HWND handle = window.handle();

    StartupSteps steps;
    // A folder that takes no library file ends start-up with a box that says what to do; a settings write that still
    // fails after its retries is told once.
    steps.libraryFileWritten = [handle, &program](playback::LibraryFileOutcome outcome) {
        if (outcome == playback::LibraryFileOutcome::FolderNotWritable)
            reportFolderNotWritable(handle, program.libraryFile.parent_path());
        tellWriteFailures(handle);
    };
    // The skin: the Windows controls keep the system's own look.
    steps.showFirstView = [&program] {
        if (program.decorations) {
            program.decorations->showFirstSlides();
            program.decorations->setClockPeriod(decor::kClockPeriod);
            program.decorations->setLabelText(kContactTicker, app::contactText());
        }
    };
    // A click on the tray icon hides or shows the window, a right click opens its menu.
    steps.installTray = [&program, handle] {
        TrayHandlers tray;
        tray.activated = [handle](TrayEvent) { toggleWindowVisible(handle); };
        tray.contextMenu = [&program](POINT at) {
            if (program.trayIcon)
                showTrayMenu(program.trayIcon->messageWindow(), at, trayMenu(program));
        };
        program.trayIcon = std::make_unique<TrayIcon>(std::move(tray));
    };
    steps.toggleWindow = [handle] { toggleWindowVisible(handle); };
    steps.outputList = [&program, &window] {
        program.outputList = std::make_unique<ComboDeviceList>(window.control(kDeviceList));
        program.outputList->onPointerEnter(
            [&program] { playback::noteOutputInUse(*program.audio, *program.outputList, program.settingsFile); });
        return program.outputList.get();
    };
    // A position the program sets is not reported back.
    steps.showVolume = [&window](int position) { SendMessageW(window.control(kSlider), TBM_SETPOS, TRUE, position); };
    // A shortcut plays on a thread of its own and a file answers on another: the button's tooltip follows on this
    // thread.
    steps.showOwnSounds = [&program, handle] {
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
    };
    steps.focusWindow = [handle] {
        SetForegroundWindow(handle);
        SetFocus(handle);
    };
    // main keeps the keyboard hook paused until this sequence has ended: no shortcut fires before.
    startBoard(program, std::move(steps), LastSteps::Now);
}

void onMainWindowClosing(Program& program)
{
    abandonStartup(program);
    closeOutput(program);
}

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
