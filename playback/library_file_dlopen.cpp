// SPDX-License-Identifier: MIT
#include "library_file.h"

#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace playback {

namespace {

// The dynamic loader maps a library's segments without comparing them with the file's length, and touching a page
// past the end of a cut-off file kills the process with SIGBUS, inside dlopen() or at the first call. A library file
// is therefore loaded only when it is an ELF image of this process's class whose segments all lie inside the file.
constexpr unsigned char kNativeElfClass = __ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32;

bool wholeElfImage(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    ElfW(Ehdr) header{};
    bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                 ::pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
                 std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == kNativeElfClass &&
                 header.e_phentsize == sizeof(ElfW(Phdr));
    const auto size = static_cast<std::uint64_t>(info.st_size);
    for (unsigned i = 0; whole && i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        const std::uint64_t at = header.e_phoff + std::uint64_t{i} * sizeof segment;
        whole =
            at + sizeof segment <= size &&
            ::pread(fd, &segment, sizeof segment, static_cast<off_t>(at)) == static_cast<ssize_t>(sizeof segment) &&
            (segment.p_type != PT_LOAD || (segment.p_offset <= size && segment.p_filesz <= size - segment.p_offset));
    }
    ::close(fd);
    return whole;
}

} // namespace

void* openLibraryFile(const std::string& path)
{
    return wholeElfImage(path) ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
}

void* librarySymbol(void* library, const char* function) { return dlsym(library, function); }

} // namespace playback
