// SPDX-License-Identifier: MIT
#pragma once

#include "file_retry.h"

#include <filesystem>
#include <string>
#include <string_view>

// The settings file's platform part: ini_file_posix.cpp or ini_file_win32.cpp (with gbkToUtf8 and utf8ToGbk).
namespace playback {

// The file holds a few short lines. A larger one (garbage, or something else of that name) is neither searched nor
// rewritten: reader and writer see the same bytes, and a write never cuts a file short.
inline constexpr std::size_t kFileLimit = std::size_t{1} << 20;

// Busy: another program holds the file without sharing it (Windows), so reading is tried again shortly.
enum class ReadResult { Read, Missing, Busy, Failed };

// Reads a whole regular file of at most kFileLimit bytes; a larger one fails, and so does anything else of that name
// (a directory, a pipe), without hanging the program.
ReadResult readRegularFile(const std::filesystem::path& path, std::string& content);

// Puts content in place of the file in one rename, so a crash never leaves half a file; the file keeps its
// permissions, and a symbolic link is written through (the link stays). A file the user made read-only is left as it
// is (WriteResult::ReadOnly): the flag is theirs to clear.
WriteResult replaceFile(const std::filesystem::path& path, std::string_view content);

} // namespace playback
