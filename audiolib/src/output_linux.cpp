// SPDX-License-Identifier: MIT
#include "output.h"

#include <cstdlib>
#include <cstring>

namespace qlaudio {

// As long as any later call: connecting to the sound server is quick, or it does not answer at all.
const std::chrono::milliseconds kFirstCallPatience{2000};

Output& chooseOutput()
{
    const char* forced = std::getenv("QLAUDIO_OUTPUT");
    if (forced && std::strcmp(forced, "sdl") == 0)
        return sdlOutput();
    if (forced && std::strcmp(forced, "pipewire") == 0)
        return pipewireOutput();
    // A driver chosen for SDL (its disk and dummy drivers in tests, or the user's pick) goes through SDL.
    if (std::getenv("SDL_AUDIODRIVER"))
        return sdlOutput();
    return pipewireServerAnswers() ? pipewireOutput() : sdlOutput();
}

} // namespace qlaudio
