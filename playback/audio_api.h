// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

struct QlDeviceInfo;

namespace playback {

using StreamHandle = std::uint32_t;
using DeviceNumber = std::int32_t;
constexpr std::uint32_t kAttribVolume = 2;

// The eight calls the program makes into its audio output library. The real one is loaded from "bass.dll" beside the
// program; tests put a recording fake in its place. Results follow the library: non-zero for success.
class AudioApi {
public:
    virtual ~AudioApi() = default;
    virtual int getDeviceInfo(std::uint32_t device, QlDeviceInfo* info) = 0;
    virtual int init(DeviceNumber device, std::uint32_t freq, std::uint32_t flags, void* window, const void* guid) = 0;
    virtual int free() = 0;
    virtual StreamHandle streamCreateFile(int mem, const void* file, std::uint64_t offset, std::uint64_t length,
                                          std::uint32_t flags) = 0;
    virtual int channelPlay(StreamHandle handle, int restart) = 0;
    virtual int channelStop(StreamHandle handle) = 0;
    virtual int streamFree(StreamHandle handle) = 0;
    virtual int channelSetAttribute(StreamHandle handle, std::uint32_t attrib, float value) = 0;
};

} // namespace playback
