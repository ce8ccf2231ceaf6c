// SPDX-License-Identifier: MIT
#include "audio_library_loader.h"

#include "qlaudio.h"

#include "library_file.h"
#include <algorithm>

#include <atomic>

namespace playback {

// One slot per entry point, typed from the library's own header. A slot is filled once by whichever thread needs it
// first; two threads racing on it both store the same address.
struct LoadedAudioLibrary::Functions {
// Each slot holds a pointer typed as the header's declaration of the same name, starting null;
// null means not yet found, and the casts in the call macros use the same type.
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
    QL_AUDIO_SLOT(qlaudio_monitor_set)
    QL_AUDIO_SLOT(qlaudio_monitor_state)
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

// In UTF-8 on both platforms: the failure message names it, and each platform's loader converts it for itself.
std::string absoluteFile(const std::filesystem::path& file)
{
    // The non-throwing overload: if absolute() fails, the path is kept as given.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    // u8string yields char8_t; the bytes are copied unchanged into a std::string.
    const std::u8string utf8 = (error ? file : absolute).u8string();
    return std::string(utf8.begin(), utf8.end());
}

} // namespace

// A failed call leaves m_handle null, and every later lookup then fails.
LoadedAudioLibrary::LoadedAudioLibrary(std::filesystem::path libraryFile, FailureHandler onFailure)
    // A loader searches its library path for a bare name; an absolute path loads exactly our file.
    : m_libraryFile(absoluteFile(libraryFile)), m_onFailure(std::move(onFailure)),
      m_functions(std::make_unique<Functions>())
{
}

// The library stays mapped: shortcut threads that nobody waits for may still be inside it while the program ends.
LoadedAudioLibrary::~LoadedAudioLibrary() = default;

void* LoadedAudioLibrary::libraryHandle()
{
    // call_once opens the file at most once even when threads race on the first call; a failed
    // open stores null and is never retried.
    std::call_once(m_loadOnce, [this] { m_handle = openLibraryFile(m_libraryFile); });
    return m_handle;
}

void* LoadedAudioLibrary::resolve(const char* function)
{
    void* handle = libraryHandle();
    void* address = handle ? librarySymbol(handle, function) : nullptr;
    // Both a missing file and a missing function reach the handler; with no handler set, the null
    // address is simply returned.
    if (!address && m_onFailure) {
        // One report at a time, so two threads failing together do not put up two messages.
        std::lock_guard lock(m_failureMutex);
        // The handler runs under the lock, so a second failing thread waits until the first report
        // is done.
        m_onFailure(m_libraryFile, function);
    }
    return address;
}

// The same lookup without a report, for functions a library may lack.
void* LoadedAudioLibrary::resolveOptional(const char* function)
{
    void* handle = libraryHandle();
    return handle ? librarySymbol(handle, function) : nullptr;
}

int LoadedAudioLibrary::getDeviceInfo(std::uint32_t device, QlDeviceInfo* info)
{
    // A failed lookup leaves the slot null, so each later call looks up again and reports again.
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
    // The macro returns from the enclosing function, so it sits in a lambda that yields the int
    // the bool test needs.
    const auto supported = [this]() -> int { QL_AUDIO_CALL_OPTIONAL(0, qlaudio_mic_supported); };
    return supported() != 0;
}

// void() as the missing value turns the macro's early exit into a plain return.
void LoadedAudioLibrary::micSetEnabled(bool on) { QL_AUDIO_CALL_OPTIONAL(void(), qlaudio_mic_set_enabled, on ? 1 : 0); }

void LoadedAudioLibrary::micSetSource(const std::optional<std::string>& name)
{
    // nullopt passes a null pointer, while an empty name passes an empty C string.
    QL_AUDIO_CALL_OPTIONAL(void(), qlaudio_mic_set_source, name ? name->c_str() : nullptr);
}

void LoadedAudioLibrary::micSetLevels(float voice, float effects, bool muted)
{
    QL_AUDIO_CALL_OPTIONAL(void(), qlaudio_mic_set_levels, voice, effects, muted ? 1 : 0);
}

std::vector<RealSource> LoadedAudioLibrary::micSources()
{
    // A lambda again, so the macro's return gives the size rather than leaving micSources.
    const auto list = [this](char* buffer, std::uint32_t size) -> std::uint32_t {
        QL_AUDIO_CALL_OPTIONAL(0u, qlaudio_mic_sources, buffer, size);
    };
    // The list may grow between the two calls: asked again until it fits.
    std::string text;
    // A first call with a null buffer asks for the size; 0, from an empty list or a missing
    // function, leaves text empty.
    for (std::uint32_t needed = list(nullptr, 0); needed > 0;) {
        // One byte beyond the reported size, e.g. 41 for a reported 40, and the full size is
        // passed.
        text.assign(needed + 1, '\0');
        const std::uint32_t now = list(text.data(), static_cast<std::uint32_t>(text.size()));
        // A count no larger than before means it fit, and text is cut to it; a larger one, e.g. 52
        // after 40, retries with 53 bytes.
        if (now <= needed) {
            text.resize(now);
            break;
        }
        needed = now;
    }
    std::vector<RealSource> sources;
    size_t at = 0;
    while (at < text.size()) {
        // The last line may lack '\n', so find's npos is held to the text's end.
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        // A line splits at its first tab into two fields in that order; lines without a tab are
        // skipped.
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            sources.push_back({line.substr(0, tab), line.substr(tab + 1)});
        // Past the last line this exceeds the size and ends the loop.
        at = end + 1;
    }
    return sources;
}

void LoadedAudioLibrary::monitorSet(const std::string& name, const std::string& id)
{
    QL_AUDIO_CALL_OPTIONAL(void(), qlaudio_monitor_set, name.c_str(), id.c_str());
}

MonitorState LoadedAudioLibrary::monitorState()
{
    const auto state = [this]() -> std::uint32_t {
        // A missing function reads as no monitor.
        QL_AUDIO_CALL_OPTIONAL(QLAUDIO_MONITOR_NONE, qlaudio_monitor_state);
    };
    // Unknown values map to None as well.
    switch (state()) {
    case QLAUDIO_MONITOR_PLAYING:
        return MonitorState::Playing;
    case QLAUDIO_MONITOR_MISSING:
        return MonitorState::Missing;
    default:
        return MonitorState::None;
    }
}

} // namespace playback
