// SPDX-License-Identifier: MIT
// The settings file's access to the disk and its GBK conversion on Linux: POSIX files and glibc's iconv.
#include "ini_file.h"
#include "ini_file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iconv.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace playback {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Converts with iconv; on a byte it cannot convert, appends replacement (or gives up when there is none).
std::optional<std::string> convert(const char* to, const char* from, std::string_view input,
                                   std::optional<std::string_view> replacement)
{
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string output(input.size() * 3 + 8, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t used = 0;
    std::optional<std::string> result;
    for (;;) {
        char* out = output.data() + used;
        std::size_t outLeft = output.size() - used;
        const std::size_t status = ::iconv(cd, &in, &inLeft, &out, &outLeft);
        used = output.size() - outLeft;
        if (status != static_cast<std::size_t>(-1)) {
            output.resize(used);
            result = std::move(output);
            break;
        }
        if (errno == E2BIG) {
            output.resize(output.size() * 2);
            continue;
        }
        if (!replacement)
            break;
        // EILSEQ or a sequence cut off at the end: replace one byte and carry on after it.
        if (output.size() - used < replacement->size())
            output.resize(output.size() * 2);
        output.replace(used, replacement->size(), *replacement);
        used += replacement->size();
        ++in;
        --inLeft;
    }
    ::iconv_close(cd);
    return result;
}

} // namespace

// O_NONBLOCK keeps a FIFO of that name from hanging the program.
ReadResult readRegularFile(const std::filesystem::path& path, std::string& content)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat info {};
    ReadResult result = ReadResult::Failed;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // Read to the end, up to one byte past the limit, so a file that grew since fstat is not taken for whole.
        content.resize(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), kFileLimit) + 1);
        std::size_t used = 0;
        result = ReadResult::Read;
        for (;;) {
            if (used == content.size()) {
                if (used > kFileLimit)
                    break;
                content.resize(std::min(used * 2, kFileLimit + 1));
            }
            const ssize_t got = ::read(fd, content.data() + used, content.size() - used);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                result = got < 0 ? ReadResult::Failed : result;
                break;
            }
            used += static_cast<std::size_t>(got);
        }
        if (used > kFileLimit)
            result = ReadResult::Failed;
        content.resize(result == ReadResult::Read ? used : 0);
    }
    ::close(fd);
    return result;
}

namespace {

// The mode a rewritten file keeps.
mode_t fileMode(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0644;
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The file that path names once symbolic links are followed, so a rewrite goes to the user's real file and the link
// stays. A link that points nowhere yet names the file to create; a loop ends the walk (the write then fails).
std::filesystem::path linkTarget(std::filesystem::path path)
{
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)))
            return path;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error || target.empty())
            return path;
        path = path.parent_path() / target; // an absolute target replaces the whole path
    }
    return path;
}

} // namespace

// Linux has no mandatory locks, so nothing here is ever busy. A file mode is kept as it is, read-only or not: the
// rename replaces the file whatever its mode, as the folder's permissions decide.
WriteResult replaceFile(const std::filesystem::path& link, std::string_view content)
{
    const mode_t mode = fileMode(link);
    const std::filesystem::path path = linkTarget(link);
    std::string temporary = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return errno == EACCES || errno == EROFS || errno == EPERM ? WriteResult::Denied : WriteResult::Failed;
    const bool written = writeAll(fd, content) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    if (::close(fd) == 0 && written && ::rename(temporary.c_str(), path.c_str()) == 0)
        return WriteResult::Written;
    ::unlink(temporary.c_str());
    return WriteResult::Failed;
}

std::string gbkToUtf8(std::string_view gbk)
{
    return convert("UTF-8", "GBK", gbk, kReplacementCharacter).value_or(std::string());
}

std::string utf8ToGbk(std::string_view utf8)
{
    return convert("GBK", "UTF-8", utf8, std::nullopt).value_or(std::string(utf8));
}

} // namespace playback
