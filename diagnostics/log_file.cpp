// SPDX-License-Identifier: MIT
#include "log_file.h"

#include <fstream>
#include <string>

namespace diagnostics {

bool needsRotation(std::uintmax_t currentSize, std::uintmax_t adding, std::uintmax_t limit)
{
    // An empty file is never rotated. With limit 100, a size of 90 plus a 20-byte line gives 110
    // and rotates, while a size of 0 plus 500 does not.
    return currentSize > 0 && currentSize + adding > limit;
}

std::filesystem::path backupPath(const std::filesystem::path& log)
{
    std::filesystem::path backup = log;
    backup += ".1";
    return backup;
}

LogFile::LogFile(std::filesystem::path path, std::uintmax_t limit) : m_path(std::move(path)), m_limit(limit) {}

void LogFile::append(std::string_view text)
{
    std::string line(text);
    if (line.empty() || line.back() != '\n')
        line += '\n';
    const std::lock_guard lock(m_mutex);
    std::error_code error;
    // A missing file sets error, which skips rotation. A failed rename is left in error, and the
    // line is then appended to the same file.
    const std::uintmax_t size = std::filesystem::file_size(m_path, error);
    if (!error && needsRotation(size, line.size(), m_limit))
        std::filesystem::rename(m_path, backupPath(m_path), error); // replaces an older backup
    std::ofstream out(m_path, std::ios::binary | std::ios::app);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

} // namespace diagnostics
