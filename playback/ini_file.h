// SPDX-License-Identifier: MIT
#pragma once

#include "file_retry.h"

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace playback {

// The settings file as the Windows build of this program reads and writes it: "[section]" lines and "key=value"
// lines, names compared without regard to ASCII case, blanks around names and values ignored, section and key names
// stored in GBK (code page 936) with CR LF line ends. Names written in UTF-8, as an editor on Linux saves them, are
// found too. All text in and out is UTF-8. A value that would not read back as it is (a line break or other control
// character, blanks at either end, double quotes around it, bytes the reader would take for GBK) is stored between
// double quotes with C escapes ("a\nb.wav"); every other value is stored as it stands, as the Windows build does.
// A file larger than 1 MiB is neither read nor written: it cannot be this program's.

// The value of key in section, or empty text when the file, section or key is missing or the file cannot be read.
std::string readIniValue(const std::filesystem::path& path, std::string_view section, std::string_view key);
// As readIniValue, but one try: empty while another program holds the file. For what only shows (a tooltip), which
// must never hold up the window for the seconds a write waits.
std::string peekIniValue(const std::filesystem::path& path, std::string_view section, std::string_view key);

// How a value is stored: in GBK like the Windows build writes it (text that GBK cannot hold stays UTF-8), or as UTF-8
// bytes (file paths, which are UTF-8 on this system and must come back byte for byte). Both read back as written.
enum class ValueEncoding { Gbk, Utf8 };

struct IniEntry {
    std::string_view key;
    std::string_view value; // UTF-8
    ValueEncoding encoding = ValueEncoding::Gbk;
};

// Sets key in section to value. An existing key keeps its line and everything else in the file stays as it was; a
// missing section or key is added. The new file replaces the old one in one rename, so a crash never leaves half a
// file; a symbolic link is followed and its target replaced, so the link stays. A file that another program holds is
// tried again for a moment (kBusyPauses); a file that exists but cannot be read is left alone. What did not get
// written is also told to the write-failure listener.
WriteResult writeIniValue(const std::filesystem::path& path, std::string_view section, std::string_view key,
                          std::string_view value, ValueEncoding encoding = ValueEncoding::Gbk);

// Removes key's line from section; the section's own line goes too when nothing but blank lines is left in it, so a
// file that never needed the section gets its bytes back. Every other byte stays; same atomic replacement as
// writeIniValue. A missing file, section or key leaves the file untouched.
WriteResult removeIniValue(const std::filesystem::path& path, std::string_view section, std::string_view key);

// Sets several keys of section in that order, as writeIniValue does, in one replacement of the file: a crash leaves
// either all of them or none written.
WriteResult writeIniValues(const std::filesystem::path& path, std::string_view section,
                           std::span<const IniEntry> entries);

// Hears of every change to a settings file that could not be written (after the retries), from whichever thread
// wrote: the file is written from several places, and the user is told in one. Set once at start-up; none: not told.
using WriteFailureListener = std::function<void(const std::filesystem::path& file, WriteResult why)>;
void setWriteFailureListener(WriteFailureListener listener);

// GBK bytes to UTF-8; invalid or incomplete sequences become U+FFFD.
std::string gbkToUtf8(std::string_view gbk);
// UTF-8 to GBK; text that GBK cannot hold is returned unchanged.
std::string utf8ToGbk(std::string_view utf8);

} // namespace playback
