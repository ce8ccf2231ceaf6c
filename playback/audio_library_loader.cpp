// SPDX-License-Identifier: MIT
#include "audio_library_loader.h"

#include "qlaudio.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace playback {

// One slot per entry point, typed from the library's own header. A slot is filled once by whichever thread needs it
// first; two threads racing on it both store the same address.
struct LoadedAudioLibrary::Functions {
#define QL_AUDIO_SLOT(name) std::atomic<decltype(&::name)> name{nullptr};
    QL_AUDIO_SLOT(BASS_GetDeviceInfo)
    QL_AUDIO_SLOT(BASS_Init)
    QL_AUDIO_SLOT(BASS_Free)
    QL_AUDIO_SLOT(BASS_StreamCreateFile)
    QL_AUDIO_SLOT(BASS_ChannelPlay)
    QL_AUDIO_SLOT(BASS_ChannelStop)
    QL_AUDIO_SLOT(BASS_StreamFree)
    QL_AUDIO_SLOT(BASS_ChannelSetAttribute)
    QL_AUDIO_SLOT(qlaudio_mic_supported)
    QL_AUDIO_SLOT(qlaudio_mic_set_enabled)
    QL_AUDIO_SLOT(qlaudio_mic_set_source)
    QL_AUDIO_SLOT(qlaudio_mic_set_levels)
    QL_AUDIO_SLOT(qlaudio_mic_sources)
#undef QL_AUDIO_SLOT
};

// Looks the function up on first use and calls it; a missing library or function makes the call return 0.
#define QL_AUDIO_CALL(name, ...)                                                                                       \
    do {                                                                                                               \
        auto fn = m_functions->name.load(std::memory_order_acquire);                                                   \
        if (!fn) {                                                                                                     \
            fn = reinterpret_cast<decltype(&::name)>(resolve(#name));                                                  \
            if (!fn)                                                                                                   \
                return 0;                                                                                              \
            m_functions->name.store(fn, std::memory_order_release);                                                    \
        }                                                                                                              \
        return fn(__VA_ARGS__);                                                                                        \
    } while (false)

// The same for an optional function: a missing one is no failure, and the call returns `missing`.
#define QL_AUDIO_CALL_OPTIONAL(missing, name, ...)                                                                     \
    do {                                                                                                               \
        auto fn = m_functions->name.load(std::memory_order_acquire);                                                   \
        if (!fn) {                                                                                                     \
            fn = reinterpret_cast<decltype(&::name)>(resolveOptional(#name));                                          \
            if (!fn)                                                                                                   \
                return missing;                                                                                        \
            m_functions->name.store(fn, std::memory_order_release);                                                    \
        }                                                                                                              \
        return fn(__VA_ARGS__);                                                                                        \
    } while (false)

namespace {

std::string absoluteFile(const std::filesystem::path& file)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return (error ? file : absolute).string();
}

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

LoadedAudioLibrary::LoadedAudioLibrary(std::filesystem::path libraryFile, FailureHandler onFailure)
    // dlopen() searches the library path for a bare name; an absolute path loads exactly our file.
    : m_libraryFile(absoluteFile(libraryFile)), m_onFailure(std::move(onFailure)),
      m_functions(std::make_unique<Functions>())
{
}

// The library stays mapped: shortcut threads that nobody waits for may still be inside it while the program ends.
LoadedAudioLibrary::~LoadedAudioLibrary() = default;

void* LoadedAudioLibrary::libraryHandle()
{
    std::call_once(m_loadOnce, [this] {
        if (wholeElfImage(m_libraryFile))
            m_handle = dlopen(m_libraryFile.c_str(), RTLD_NOW | RTLD_LOCAL);
    });
    return m_handle;
}

void* LoadedAudioLibrary::resolve(const char* function)
{
    void* handle = libraryHandle();
    void* address = handle ? dlsym(handle, function) : nullptr;
    if (!address && m_onFailure) {
        // One report at a time, so two threads failing together do not put up two messages.
        std::lock_guard lock(m_failureMutex);
        m_onFailure(m_libraryFile, function);
    }
    return address;
}

void* LoadedAudioLibrary::resolveOptional(const char* function)
{
    void* handle = libraryHandle();
    return handle ? dlsym(handle, function) : nullptr;
}

int LoadedAudioLibrary::getDeviceInfo(std::uint32_t device, QlDeviceInfo* info)
{
    QL_AUDIO_CALL(BASS_GetDeviceInfo, device, info);
}

int LoadedAudioLibrary::init(DeviceNumber device, std::uint32_t freq, std::uint32_t flags, void* window,
                             const void* guid)
{
    QL_AUDIO_CALL(BASS_Init, device, freq, flags, window, guid);
}

int LoadedAudioLibrary::free() { QL_AUDIO_CALL(BASS_Free); }

StreamHandle LoadedAudioLibrary::streamCreateFile(int mem, const void* file, std::uint64_t offset, std::uint64_t length,
                                                  std::uint32_t flags)
{
    QL_AUDIO_CALL(BASS_StreamCreateFile, mem, file, offset, length, flags);
}

int LoadedAudioLibrary::channelPlay(StreamHandle handle, int restart)
{
    QL_AUDIO_CALL(BASS_ChannelPlay, handle, restart);
}

int LoadedAudioLibrary::channelStop(StreamHandle handle) { QL_AUDIO_CALL(BASS_ChannelStop, handle); }

int LoadedAudioLibrary::streamFree(StreamHandle handle) { QL_AUDIO_CALL(BASS_StreamFree, handle); }

int LoadedAudioLibrary::channelSetAttribute(StreamHandle handle, std::uint32_t attrib, float value)
{
    QL_AUDIO_CALL(BASS_ChannelSetAttribute, handle, attrib, value);
}

bool LoadedAudioLibrary::micSupported()
{
    const auto supported = [this]() -> int { QL_AUDIO_CALL_OPTIONAL(0, qlaudio_mic_supported); };
    return supported() != 0;
}

void LoadedAudioLibrary::micSetEnabled(bool on) { QL_AUDIO_CALL_OPTIONAL(void(), qlaudio_mic_set_enabled, on ? 1 : 0); }

void LoadedAudioLibrary::micSetSource(const std::optional<std::string>& name)
{
    QL_AUDIO_CALL_OPTIONAL(void(), qlaudio_mic_set_source, name ? name->c_str() : nullptr);
}

void LoadedAudioLibrary::micSetLevels(float voice, float effects, bool muted)
{
    QL_AUDIO_CALL_OPTIONAL(void(), qlaudio_mic_set_levels, voice, effects, muted ? 1 : 0);
}

std::vector<RealSource> LoadedAudioLibrary::micSources()
{
    const auto list = [this](char* buffer, std::uint32_t size) -> std::uint32_t {
        QL_AUDIO_CALL_OPTIONAL(0u, qlaudio_mic_sources, buffer, size);
    };
    // The list may grow between the two calls: asked again until it fits.
    std::string text;
    for (std::uint32_t needed = list(nullptr, 0); needed > 0;) {
        text.assign(needed + 1, '\0');
        const std::uint32_t now = list(text.data(), static_cast<std::uint32_t>(text.size()));
        if (now <= needed) {
            text.resize(now);
            break;
        }
        needed = now;
    }
    std::vector<RealSource> sources;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            sources.push_back({line.substr(0, tab), line.substr(tab + 1)});
        at = end + 1;
    }
    return sources;
}

} // namespace playback
