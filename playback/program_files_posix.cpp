// SPDX-License-Identifier: MIT
#include "program_files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace playback {

std::filesystem::path programDirectory()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
    if (!error)
        return program.parent_path();
    // A program file removed or replaced while the program runs (an upgrade, another start refreshing the per-user
    // copy) is read back by the kernel as "<path> (deleted)": its folder is still the program's folder.
    std::string link = std::filesystem::read_symlink("/proc/self/exe", error).string();
    constexpr std::string_view kRemoved = " (deleted)";
    if (link.ends_with(kRemoved))
        link.resize(link.size() - kRemoved.size());
    return std::filesystem::path(link).parent_path();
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

} // namespace

WriteResult placeLibraryFile(const std::filesystem::path& path, std::string_view bytes, bool replace)
{
    // Another instance may map the file the moment it appears, so it must never appear half written.
    std::string temporary = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return errno == EACCES || errno == EROFS || errno == EPERM ? WriteResult::Denied : WriteResult::Failed;
    const bool written =
        writeAll(fd, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) && ::fchmod(fd, 0644) == 0;
    const bool closed = ::close(fd) == 0;
    bool placed = false;
    if (written && closed && replace) {
        placed = ::rename(temporary.c_str(), path.c_str()) == 0;
    } else if (written && closed) {
        // Unless something appeared there meanwhile: then another instance won the race, and its file is as good as
        // ours. Some file systems cannot rename without replacing; a hard link cannot replace either.
        placed = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0 ||
                 ((errno == EINVAL || errno == ENOSYS) && ::link(temporary.c_str(), path.c_str()) == 0);
    }
    ::unlink(temporary.c_str()); // gone already after a rename
    return placed ? WriteResult::Written : WriteResult::Failed;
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
