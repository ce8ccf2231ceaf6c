// SPDX-License-Identifier: MIT
#pragma once

#include "embedded_blob.h"
#include "file_retry.h"

#include <filesystem>
#include <string_view>

namespace playback {

// The directory that holds the program file itself; the library file and the settings file live beside it.
std::filesystem::path programDirectory();
std::filesystem::path libraryFilePath();  // programDirectory()/"bass.dll"
std::filesystem::path settingsFilePath(); // programDirectory()/"配置.ini"

// Whether a library file holds our own audio library, of any build: every build has exported qlaudio_live_streams,
// and a library of that file name from anyone else exports no such name. Works on the bytes of an ELF or PE file.
bool isOwnLibrary(std::string_view fileBytes);

// What start-up found beside the program and did about it.
enum class LibraryFileOutcome {
    Ready,             // our library as the program carries it: already there, or written now
    Foreign,           // something that is not our library (another maker's, a directory): used as it is
    Kept,              // our own library of another build that could not be replaced: used as it is
    FolderNotWritable, // nothing there, and the folder takes no new file (a folder under Program Files)
    Failed,            // nothing there, and writing it failed otherwise (a full disk)
};

// Puts the library beside the program: writes it when nothing is there, and rewrites a file that is our own library
// of another build (an upgrade left the old one); anything else in place is left as it is. The file is written beside
// and moved into place, so another instance never loads half a file.
LibraryFileOutcome installLibraryFile(const std::filesystem::path& path, const assets::EmbeddedBlob* library);

// Makes the library file an ordinary readable file (rw-r--r--); the result is ignored.
void markLibraryFileHidden(const std::filesystem::path& path);

// The platform part (program_files_posix.cpp, program_files_win32.cpp): writes bytes into a new file beside path and
// moves it into place; over an existing file only when replace is set (then its attributes are cleared first, as they
// are the program's own: hidden). Busy when another program holds the old file; Denied when the folder takes no file.
WriteResult placeLibraryFile(const std::filesystem::path& path, std::string_view bytes, bool replace);

} // namespace playback
