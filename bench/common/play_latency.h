// SPDX-License-Identifier: MIT
// Repeated plays with this library and with SDL2_mixer, timed to the first non-zero sample handed to the device.
// Each play starts at a random point of the device cycle; the clock starts where a click starts (before the stream
// is made) or, with `fromPlayCall`, at the play call itself.
#pragma once

#include "mixer_probe.h"
#include "qlaudio.h"
#include "timing.h"

#include <SDL_mixer.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace bench {

// Makes the stream of one play: from memory or from a file's path.
using StreamMaker = std::function<QlStream()>;
using MusicLoader = std::function<Mix_Music*()>;

struct PlayTiming {
    bool fromPlayCall = false;
    int idleWaitMs = 0; // a pause before each play, so the output has gone idle
};

inline Stats runLibrary(const StreamMaker& make, int device, std::uint32_t period, int plays, std::uint32_t& granted,
                        std::uint32_t& rate, PlayTiming timing = {})
{
    qlaudio_set_period(period);
    if (!BASS_Init(device, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "BASS_Init(%d) failed\n", device);
        return {};
    }
    granted = qlaudio_period();
    rate = qlaudio_rate();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::mt19937 rng(1);
    std::vector<double> ms;
    int missed = 0;
    QlStream current = 0;
    for (int i = 0; i < plays; ++i) {
        if (timing.idleWaitMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(timing.idleWaitMs));
        jitter(rng);
        BASS_ChannelStop(current);
        BASS_StreamFree(current);
        std::int64_t t0 = nowNs();
        current = make();
        if (timing.fromPlayCall)
            t0 = nowNs();
        BASS_ChannelPlay(current, 1);
        BASS_ChannelSetAttribute(current, QLAUDIO_ATTRIB_VOLUME, 1.0f);
        std::int64_t first = 0;
        if (waitFor([&] { return qlaudio_first_sound_ns(current); }, first))
            ms.push_back(static_cast<double>(first - t0) / 1e6);
        else
            ++missed;
    }
    BASS_Free();
    return summarise(ms, missed);
}

inline Stats runMixer(const MusicLoader& load, const char* deviceName, std::uint32_t rate, std::uint32_t period,
                      int plays, PlayTiming timing = {})
{
    if (Mix_OpenAudioDevice(static_cast<int>(rate), AUDIO_F32SYS, 2, static_cast<int>(period), deviceName, 0) != 0) {
        std::fprintf(stderr, "Mix_OpenAudioDevice failed: %s\n", Mix_GetError());
        return {};
    }
    Mix_SetPostMix(mixerPostMix, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::mt19937 rng(1);
    std::vector<double> ms;
    int missed = 0;
    Mix_Music* current = nullptr;
    for (int i = 0; i < plays; ++i) {
        jitter(rng);
        Mix_HaltMusic();
        if (current)
            Mix_FreeMusic(current);
        g_mixerFirstSound.store(0);
        std::int64_t t0 = nowNs();
        current = load();
        g_mixerArmed.store(true);
        if (timing.fromPlayCall)
            t0 = nowNs();
        Mix_PlayMusic(current, 0);
        Mix_VolumeMusic(MIX_MAX_VOLUME);
        std::int64_t first = 0;
        if (current && waitFor([] { return g_mixerFirstSound.load(); }, first))
            ms.push_back(static_cast<double>(first - t0) / 1e6);
        else
            ++missed;
    }
    Mix_HaltMusic();
    if (current)
        Mix_FreeMusic(current);
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    return summarise(ms, missed);
}

} // namespace bench
