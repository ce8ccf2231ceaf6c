// SPDX-License-Identifier: MIT
#pragma once

#include "audio_api.h"
#include "microphone_api.h"
#include "monitor_api.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace playback {

// The audio library as a file on disk: loaded at the first call and each function looked up by name at its first
// use, so a program whose library file is broken still starts and fails only when it first needs sound.
class LoadedAudioLibrary final : public AudioApi, public MicrophoneApi, public MonitorApi {
public:
    // Called when the file cannot be loaded or lacks the function being called. The program ends inside it; should
    // it return, the call returns 0 like any other failed call.
    using FailureHandler = std::function<void(const std::string& libraryFile, const std::string& function)>;

    LoadedAudioLibrary(std::filesystem::path libraryFile, FailureHandler onFailure);
    ~LoadedAudioLibrary() override;

    int getDeviceInfo(std::uint32_t device, QlDeviceInfo* info) override;
    int init(DeviceNumber device, std::uint32_t freq, std::uint32_t flags, void* window, const void* guid) override;
    int free() override;
    StreamHandle streamCreateFile(int mem, const void* file, std::uint64_t offset, std::uint64_t length,
                                  std::uint32_t flags) override;
    int channelPlay(StreamHandle handle, int restart) override;
    int channelStop(StreamHandle handle) override;
    int streamFree(StreamHandle handle) override;
    int channelSetAttribute(StreamHandle handle, std::uint32_t attrib, float value) override;

    // Optional: a library without these functions is accepted and simply has no microphone.
    bool micSupported() override;
    void micSetEnabled(bool on) override;
    void micSetSource(const std::optional<std::string>& name) override;
    void micSetLevels(float voice, float effects, bool muted) override;
    std::vector<RealSource> micSources() override;
    // Optional too: a library without them has no monitor.
    void monitorSet(const std::string& name, const std::string& id) override;
    MonitorState monitorState() override;

private:
    struct Functions;

    void* libraryHandle();
    void* resolve(const char* function);
    void* resolveOptional(const char* function);

    std::string m_libraryFile;
    FailureHandler m_onFailure;
    std::once_flag m_loadOnce;
    void* m_handle = nullptr;
    std::mutex m_failureMutex;
    std::unique_ptr<Functions> m_functions;
};

} // namespace playback
