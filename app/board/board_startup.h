// SPDX-License-Identifier: MIT
#pragma once

#include "output_devices.h"
#include "program_files.h"
#include "shortcut_service.h"

#include <atomic>
#include <functional>

namespace app {

struct SoundBoard;

// What start-up asks of the window that shows the board. Each front end fills in what it has; an empty hook is a step
// this window does not take.
struct StartupSteps {
    std::function<void(playback::LibraryFileOutcome)> libraryFileWritten; // what became of the library file
    std::function<void()> showFirstView; // the first slideshow pictures, the clock, the contact ticker's text
    std::function<void()> installTray;   // the tray icon
    std::function<void()> toggleWindow;  // what the window shortcut (F10) does
    std::function<void(hotkeys::ShortcutService&)> shortcutsMade; // the service exists, before the first bind
    std::function<playback::DeviceListView*()> outputList;        // the list that shows the outputs
    std::function<void()> outputOpened; // the stored output is open (the tray menu asks it about the microphone)
    std::function<void(int sliderPosition)> showVolume; // the slider shows the start-up volume without reporting it
    std::function<void()> showOwnSounds;                // the buttons' own sounds read and shown
    std::function<void()> focusWindow;                  // the keyboard focus to the window itself
};

// Whether start-up's last steps have begun: written once on the thread of start-up, read from any thread (a shortcut's,
// the bus's). Copies as a value, as a board does.
class StartedFlag {
public:
    StartedFlag() = default;
    StartedFlag(const StartedFlag& other) : m_value(other.m_value.load()) {}
    StartedFlag& operator=(const StartedFlag& other)
    {
        m_value = other.m_value.load();
        return *this;
    }
    void set() { m_value = true; }
    bool isSet() const { return m_value; }

private:
    std::atomic<bool> m_value = false;
};

// Whether start-up's last steps run inside startBoard or wait until the front end calls finishStartup.
enum class LastSteps { Now, Later };

// The start-up sequence, once, when the window and all its controls exist and before the message loop starts:
//   the audio library file written beside the program when missing and marked hidden; the window's first view;
//   the last steps (below); full volume; the buttons' own sounds; the focus.
// The last steps are the ones that reach the sound system or the desktop: the tray icon; the shortcut service made;
// the fixed shortcuts and the buttons' own bound as one list (a key poll's first registration starts it, so no
// shortcut fires before the output is open); the outputs listed (the first call into the audio library, which loads
// it); the microphone started with its stored settings; the stored output opened. A window that must appear fast
// (Qt) leaves them for after its first paint with LastSteps::Later.
void startBoard(SoundBoard& board, StartupSteps steps, LastSteps last);

// Runs start-up's last steps, at most once: the first caller takes them off the pending list before running them, so a
// press they cause does not run them again. Nothing before startBoard or after abandonStartup. Thread of start-up only.
void finishStartup(SoundBoard& board);

// Whether start-up's last steps have ended: the shortcuts are bound and the output is open. Any thread: a call from
// another thread that finds it unset hands finishStartup to the thread of start-up, which runs it or has just run it.
bool isStarted(const SoundBoard& board);

// The window is closing: start-up's last steps, if still waiting, never run.
void abandonStartup(SoundBoard& board);

} // namespace app
