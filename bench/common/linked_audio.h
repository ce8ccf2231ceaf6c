// SPDX-License-Identifier: MIT
// The player's audio calls straight into the linked library, for benchmarks that measure the path, not the loader.
#pragma once

#include "player.h"
#include "qlaudio.h"

namespace bench {

// Forwards each AudioApi call to the library's function of the matching name, with its arguments
// unchanged, and returns that function's result, so a benchmark times the library itself.
class LinkedAudio final : public playback::AudioApi {
public:
    int getDeviceInfo(std::uint32_t d, QlDeviceInfo* i) override { return BASS_GetDeviceInfo(d, i); }
    int init(std::int32_t d, std::uint32_t f, std::uint32_t fl, void* w, const void* g) override
    {
        return BASS_Init(d, f, fl, w, g);
    }
    int free() override { return BASS_Free(); }
    // As the benchmark calls it, m non-zero takes f as a memory block of l bytes from offset o,
    // and m zero takes f as a file path.
    playback::StreamHandle streamCreateFile(int m, const void* f, std::uint64_t o, std::uint64_t l,
                                            std::uint32_t fl) override
    {
        return BASS_StreamCreateFile(m, f, o, l, fl);
    }
    int channelPlay(playback::StreamHandle h, int r) override { return BASS_ChannelPlay(h, r); }
    int channelStop(playback::StreamHandle h) override { return BASS_ChannelStop(h); }
    int streamFree(playback::StreamHandle h) override { return BASS_StreamFree(h); }
    int channelSetAttribute(playback::StreamHandle h, std::uint32_t a, float v) override
    {
        return BASS_ChannelSetAttribute(h, a, v);
    }
};

} // namespace bench
