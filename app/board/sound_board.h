// SPDX-License-Identifier: MIT
#pragma once

#include "board_startup.h"
#include "key_combination.h"
#include "program_files.h"
#include "shortcut_service.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace playback {
class AudioApi;
class BoardMicrophone;
class ButtonSounds;
class DeviceListView;
class MonitorOutput;
class Player;
} // namespace playback

namespace app {

// What the board does, whatever window shows it: the actions of its controls, the audio library file beside the
// program and the output choice kept in the settings file. Plain C++, so the Qt window and the Win32 window call the
// very same routines; each front end only turns its events into these calls.
struct SoundBoard {
    playback::AudioApi* audio = nullptr;
    playback::Player* player = nullptr;
    std::filesystem::path libraryFile;
    std::filesystem::path settingsFile;
    playback::ButtonSounds* buttonSounds = nullptr; // the user's own sounds on buttons (button_sound.h); none: clips
    playback::MonitorOutput* monitor = nullptr; // the second output the effects play on too; none: this run has none
    // Told on the playing thread when a button's own sound file is asked to play, before it is opened.
    std::function<void(int button)> ownSoundAsked;
    // Told on the opening thread once the file has answered: whether the library made a stream of it.
    std::function<void(int button, bool opened)> ownSoundPlayed;
    hotkeys::ButtonShortcuts buttonShortcuts;        // the sound buttons' own shortcuts (button_shortcuts.h)
    hotkeys::KeyCombination muteShortcut;            // the microphone's mute; none until the user gives one
    playback::BoardMicrophone* microphone = nullptr; // the board's own microphone; none: this run has none

    hotkeys::ShortcutService* shortcuts = nullptr; // null: this run has no global shortcuts
    // Makes the shortcut service when start-up's last steps bind the shortcuts, if none was given: opening the
    // keyboard's display connection or asking the desktop's portal then stays off the window's way to the screen.
    std::function<std::unique_ptr<hotkeys::ShortcutService>()> makeShortcuts;
    std::vector<hotkeys::GlobalShortcut> fixedShortcuts; // F4-F10, bound before the buttons' own (bindShortcuts)

    // Start-up (board_startup.h): its last steps while they wait (cleared as they begin, so they run once), and whether
    // they have ended.
    StartupSteps startup;
    bool startupPending = false; // thread of start-up only
    StartedFlag started;
};

inline constexpr float kStartupVolume = 1.0f;
// The output list's tooltip when the remembered output is gone; %1 is its name.
inline constexpr const char* kMissingOutputToolTip = "未找到上次选择的输出“%1”，正在使用默认输出";

// A sound button pressed: a click, its shortcut, a call on the bus and a command line all come here. It plays the
// button's own sound or its clip (button_sound.h). A press that comes before start-up's last steps have run (a click
// while they wait for the first paint) runs them first, so the output is open; that can only happen on the thread
// that runs start-up, since the shortcuts and the bus wait for those steps. From then on, from any thread.
void pressSoundButton(SoundBoard& board, int button);

// A sound button's built-in clip: cuts off the sound before it and plays from the start at the current volume.
void playButtonClip(SoundBoard& board, int clipId);
// The stop button and F4.
void stopPlayback(SoundBoard& board);
// A slider position the user made, 1 to 50.
void applySliderVolume(SoundBoard& board, int sliderPosition);

// Start-up: the library file written beside the program when missing or our own of another build, then made an
// ordinary (hidden) file. The front end tells the user when the folder takes no file.
playback::LibraryFileOutcome installLibraryFile(const SoundBoard& board);
// Start-up: the outputs listed (the first call into the audio library, which loads it), then the stored one opened and
// selected without counting as a pick, with the stored monitor output.
void listOutputs(SoundBoard& board, playback::DeviceListView& list);
void openStoredOutput(SoundBoard& board, playback::DeviceListView& list);
// Start-up: full volume; returns the slider position that shows it.
int setStartupVolume(SoundBoard& board);
// The user picked an output in the list: reopened and stored by number and name.
void switchOutput(SoundBoard& board, playback::DeviceListView& list);
// The close request: the output and every stream go.
void closeOutput(SoundBoard& board);

// The message shown when the library file cannot be loaded or lacks a function (UTF-8), naming both.
std::string libraryFailureMessage(const std::string& libraryFile, const std::string& function);

} // namespace app
