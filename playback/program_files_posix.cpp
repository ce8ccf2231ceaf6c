// SPDX-License-Identifier: MIT
#include "program_files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace playback {

std::filesystem::path programDirectory()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path(error);
    return program.parent_path();
}

namespace {

bool writeAll(int fd, const unsigned char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Moves from into place at to unless something appeared there meanwhile (then another instance won the race, and
// its file is as good as ours). Afterwards from no longer exists.
void moveIntoPlaceIfFree(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    // Some file systems cannot rename without replacing; a hard link cannot replace either.
    if (errno == EINVAL || errno == ENOSYS)
        ::link(from.c_str(), to.c_str());
    ::unlink(from.c_str());
}

} // namespace

void writeLibraryFileIfMissing(const std::filesystem::path& path, const assets::EmbeddedBlob* library)
{
    std::error_code error;
    // symlink_status: a dangling link or a directory counts as something being there.
    if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found)
        return;
    const std::int32_t length = assets::blobLength(library);
    if (length < 0)
        return;

    // Another instance may map the file the moment it appears, so it must never appear half written.
    std::string temporary = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return;
    const bool written =
        writeAll(fd, assets::blobBytes(library), static_cast<std::size_t>(length)) && ::fchmod(fd, 0644) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed)
        moveIntoPlaceIfFree(temporary, path.string());
    else
        ::unlink(temporary.c_str());
}

// On Windows the file is set to "hidden" alone, which also clears read-only. Linux has no hidden attribute that keeps
// the file's name (only a leading dot hides, and the loader needs this name), so what remains is the read-only part:
// the owner may write the file again.
void markLibraryFileHidden(const std::filesystem::path& path)
{
    struct stat info {};
    // A directory of that name is left alone.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    ::chmod(path.c_str(), 0644);
}

} // namespace playback
