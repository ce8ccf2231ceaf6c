// SPDX-License-Identifier: MIT
#pragma once

#include "audio_api.h"
#include "qlaudio.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Records every call as text ("init(2,44100,0,null,null)") and answers from a small script: which devices exist, which
// of them is the system default, and which handle the next stream gets (0 refuses it).
class RecordingAudio : public playback::AudioApi {
public:
    // One text per call, in the order the calls came.
    std::vector<std::string> calls;
    // Devices by number; a number not in the map makes getDeviceInfo return 0.
    std::map<std::uint32_t, std::string> devices;
    std::map<std::uint32_t, std::string> ids; // stable IDs, as the Windows library gives them
    // The device given the default flag.
    std::uint32_t defaultDevice = 0;
    // Handle for the next stream; each create returns it and then counts up, so streams get 11, 12
    // and so on, but 0 stays 0 and refuses every later create.
    playback::StreamHandle nextStream = 11;

    int getDeviceInfo(std::uint32_t device, QlDeviceInfo* info) override
    {
        calls.push_back("info(" + std::to_string(device) + ")");
        const auto found = devices.find(device);
        if (found == devices.end())
            return 0;
        // Points into the map's own string, so it stays valid only while that entry is in devices.
        info->name = found->second.c_str();
        info->flags = QLAUDIO_DEVICE_ENABLED | (device == defaultDevice ? QLAUDIO_DEVICE_DEFAULT : 0u);
        const auto id = ids.find(device);
        // When a stable ID is set it goes into driver and the ID flag is added; otherwise driver
        // reads "fake".
        info->driver = id == ids.end() ? "fake" : id->second.c_str();
        if (id != ids.end())
            info->flags |= QLAUDIO_DEVICE_ID;
        return 1;
    }
    int init(playback::DeviceNumber device, std::uint32_t freq, std::uint32_t flags, void* window,
             const void* guid) override
    {
        calls.push_back("init(" + std::to_string(device) + "," + std::to_string(freq) + "," + std::to_string(flags) +
                        "," + (window ? "window" : "null") + "," + (guid ? "guid" : "null") + ")");
        return 1;
    }
    int free() override
    {
        calls.push_back("free()");
        return 1;
    }
    playback::StreamHandle streamCreateFile(int mem, const void* file, std::uint64_t offset, std::uint64_t length,
                                            std::uint32_t flags) override
    {
        if (mem == 0) { // a path
            calls.push_back("create(0," + std::string(static_cast<const char*>(file)) + ")");
            const playback::StreamHandle stream = nextStream;
            if (nextStream)
                ++nextStream;
            return stream;
        }
        // Other mem values log the pointer, offset, length and flags, since file then points at
        // bytes and not at a path.
        char text[160];
        std::snprintf(text, sizeof text, "create(%d,%p,%llu,%llu,%u)", mem, file,
                      static_cast<unsigned long long>(offset), static_cast<unsigned long long>(length), flags);
        calls.emplace_back(text);
        const playback::StreamHandle stream = nextStream;
        if (nextStream)
            ++nextStream;
        return stream;
    }
    int channelPlay(playback::StreamHandle handle, int restart) override
    {
        calls.push_back("play(" + std::to_string(handle) + "," + std::to_string(restart) + ")");
        return 1;
    }
    int channelStop(playback::StreamHandle handle) override
    {
        calls.push_back("stop(" + std::to_string(handle) + ")");
        return 1;
    }
    int streamFree(playback::StreamHandle handle) override
    {
        calls.push_back("streamFree(" + std::to_string(handle) + ")");
        return 1;
    }
    int channelSetAttribute(playback::StreamHandle handle, std::uint32_t attrib, float value) override
    {
        char text[96];
        // Printed with %.9g, enough digits for every float value to come out distinct.
        std::snprintf(text, sizeof text, "attribute(%u,%u,%.9g)", handle, attrib, static_cast<double>(value));
        calls.emplace_back(text);
        return 1;
    }
};
