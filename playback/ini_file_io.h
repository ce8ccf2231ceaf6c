// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The settings file's platform part: ini_file_posix.cpp or ini_file_win32.cpp (with gbkToUtf8 and utf8ToGbk).
namespace playback {

enum class ReadResult { Read, Missing, Failed };

// Reads up to limit bytes of a regular file (failWhenLarger: a larger file is a failure). Anything else of that
// name (a directory, a pipe) fails without hanging the program.
ReadResult readRegularFile(const std::filesystem::path& path, std::size_t limit, std::string& content,
                           bool failWhenLarger);

// Puts content in place of the file in one rename, so a crash never leaves half a file; the file keeps its
// permissions. Failures are not reported.
void replaceFile(const std::filesystem::path& path, std::string_view content);

} // namespace playback
