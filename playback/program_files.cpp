// SPDX-License-Identifier: MIT
#include "program_files.h"

namespace playback {

std::filesystem::path libraryFilePath() { return programDirectory() / "bass.dll"; }

// A UTF-8 literal: a plain one would be read in the system's code page on Windows.
std::filesystem::path settingsFilePath() { return programDirectory() / u8"配置.ini"; }

} // namespace playback
