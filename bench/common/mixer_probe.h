// SPDX-License-Identifier: MIT
// Notes when SDL2_mixer first hands a non-zero sample to the device (float output), for the latency benchmarks that
// compare with it. Arm it, clear the time, start the music, then wait for mixerFirstSound() to turn non-zero.
#pragma once

#include "timing.h"

#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>

namespace bench {

inline std::atomic<std::int64_t> g_mixerFirstSound{0};
inline std::atomic<bool> g_mixerArmed{false};

inline void SDLCALL mixerPostMix(void*, Uint8* stream, int len)
{
    if (!g_mixerArmed.load())
        return;
    const auto* f = reinterpret_cast<const float*>(stream);
    for (int i = 0; i < len / 4; ++i) {
        if (f[i] != 0.0f) {
            g_mixerFirstSound.store(nowNs());
            g_mixerArmed.store(false);
            return;
        }
    }
}

} // namespace bench
