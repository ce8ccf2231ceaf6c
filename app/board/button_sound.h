// SPDX-License-Identifier: MIT
#pragma once

// A sound button's own sound: what a press plays, and what the window says of it.

#include "button_sounds.h"

#include <filesystem>
#include <optional>
#include <string>

namespace app {

struct SoundBoard;

// A sound button pressed (a click or its shortcut): its own sound file when the user gave it one, opened aside (see
// SoundBoard::ownSoundAsked and ownSoundPlayed), else its built-in clip.
void playButtonSound(SoundBoard& board, int button);

// The title of the box that refuses a sound file.
inline constexpr const char* kOwnSoundRefusalTitle = "无法更换音效";

// The text of that box: "“x.wav”：这不是可以播放的音频文件。按钮的音效没有更换。"
std::string ownSoundRefusal(const std::string& fileName, playback::SoundFileProblem problem);

// A sound button's tooltip, plain text: none for its built-in clip; the file's name for a sound of the user's, with
// the reason the button is silent when the file cannot be played.
std::string ownSoundTooltip(const std::optional<std::filesystem::path>& ownSound, playback::SoundFileProblem problem);

} // namespace app
