// SPDX-License-Identifier: MIT
#pragma once

#include "button_sounds.h"

#include <QString>

#include <filesystem>
#include <optional>

namespace app {

class MainWindow;
struct Program;

// The tooltip of a sound button: none for its built-in clip; the file's name for a sound of the user's, and why the
// button is silent when the file cannot be played.
QString soundButtonTooltip(const std::optional<std::filesystem::path>& ownSound, playback::SoundFileProblem problem);

// The file filter of the dialog that picks a sound.
QString soundFileFilter();

// Opens the dialog that picks a sound for button (window-modal, does not wait); a picked file goes to
// applyOwnSound.
void chooseOwnSound(MainWindow& window, Program& program, int button);

// Puts file on button: refused with a message when it is not a playable sound, else stored and shown in the tooltip.
void applyOwnSound(MainWindow& window, Program& program, int button, const std::filesystem::path& file);

// Gives button its built-in clip back.
void restoreOwnSound(MainWindow& window, Program& program, int button);

// Updates button's tooltip; played says whether its own sound just played (nullopt: not known, the file is checked,
// on a thread of its own; the tooltip follows when it answers).
void refreshSoundButton(MainWindow& window, Program& program, int button, std::optional<bool> played = std::nullopt);

// The full path of button's own sound file, empty while it plays its built-in clip (for lists such as the remote
// control's).
QString ownSoundFile(const Program& program, int button);

// The button's own sound file was asked to play: unless it answers (refreshSoundButton) within the player's patience,
// the tooltip says that it does not.
void awaitOwnSound(MainWindow& window, Program& program, int button);

// Reads the stored sounds and sets every sound button's tooltip; lets each button take a dropped file.
void setUpOwnSounds(MainWindow& window, Program& program);

} // namespace app
