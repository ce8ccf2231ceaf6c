// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace diagnostics {

// The program's log, qinglan-sfx.log beside the settings file: what the program prints on stderr and a line for a
// crash, for a program whose stderr goes nowhere (a Windows GUI program). Kept small: once a line would take the
// file past the limit, the file becomes qinglan-sfx.log.1 (an older .1 goes) and a new one begins, so the two hold
// at most twice the limit.
class LogFile {
public:
    static constexpr std::uintmax_t kDefaultLimit = 256 * 1024;

    explicit LogFile(std::filesystem::path path, std::uintmax_t limit = kDefaultLimit);

    // Appends text, which ends with a line end or gets one. Failures are ignored: a log must never stop the program.
    // Safe from any thread.
    void append(std::string_view text);

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::uintmax_t m_limit;
    std::mutex m_mutex;
};

// Whether a file of currentSize bytes moves aside before adding bytes to it: a file that already holds something and
// would pass the limit. A single line longer than the limit still goes into an empty file.
bool needsRotation(std::uintmax_t currentSize, std::uintmax_t adding, std::uintmax_t limit);

// The backup that a rotated log becomes: the same name with ".1" added.
std::filesystem::path backupPath(const std::filesystem::path& log);

} // namespace diagnostics
