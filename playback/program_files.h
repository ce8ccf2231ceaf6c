// SPDX-License-Identifier: MIT
#pragma once

#include "embedded_blob.h"

#include <filesystem>

namespace playback {

// The directory that holds the program file itself; the library file and the settings file live beside it.
std::filesystem::path programDirectory();
std::filesystem::path libraryFilePath();  // programDirectory()/"bass.dll"
std::filesystem::path settingsFilePath(); // programDirectory()/"配置.ini"

// Writes the library image to path when nothing at all exists there. A file already in place is used as it is,
// whatever it holds. Failures are ignored: loading the library reports them.
void writeLibraryFileIfMissing(const std::filesystem::path& path, const assets::EmbeddedBlob* library);

// Makes the library file an ordinary readable file (rw-r--r--); the result is ignored.
void markLibraryFileHidden(const std::filesystem::path& path);

} // namespace playback
