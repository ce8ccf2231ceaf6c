// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace playback {

// This platform's loader of the audio library file: library_file_dlopen.cpp or library_file_win32.cpp.
// path is absolute and in UTF-8. nullptr when the file cannot be loaded as a library of this process.
void* openLibraryFile(const std::string& path);
// The address of the exported function, or nullptr when the library has none of that name.
void* librarySymbol(void* library, const char* function);

} // namespace playback
