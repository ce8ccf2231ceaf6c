// SPDX-License-Identifier: MIT
#include "output.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace qlaudio {

namespace {

class SdlOutput final : public Output {
public:
    int deviceCount() override { return ensureInit() ? SDL_GetNumAudioDevices(0) : 0; }

    std::string deviceName(int index) override
    {
        const char* name = ensureInit() ? SDL_GetAudioDeviceName(index, 0) : nullptr;
        return name ? name : "";
    }

    bool isDefault(int index) override
    {
        char* name = nullptr;
        SDL_AudioSpec spec;
        if (!ensureInit() || SDL_GetDefaultAudioInfo(&name, &spec, 0) != 0 || !name)
            return false;
        const char* listed = SDL_GetAudioDeviceName(index, 0);
        const bool same = listed && std::strcmp(listed, name) == 0;
        SDL_free(name);
        return same;
    }

    std::string driverName() override
    {
        const char* name = ensureInit() ? SDL_GetCurrentAudioDriver() : nullptr;
        return name ? name : "";
    }

    bool open(int index, uint32_t rate, uint32_t periodFrames, RenderFn render, void* user) override
    {
        if (!ensureInit())
            return false;
        const char* name = nullptr;
        if (index >= 0) {
            name = SDL_GetAudioDeviceName(index, 0);
            if (!name)
                return false;
        }
        m_render = render;
        m_user = user;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(rate);
        // Mixing at the output's own rate spares the sound server a second resampling, and with it PipeWire's cycle
        // matches our period (at 44.1 kHz into a 48 kHz sink it rounds the cycle up to twice the period).
        SDL_AudioSpec native{};
        char* defaultName = nullptr;
        const int known =
            index >= 0 ? SDL_GetAudioDeviceSpec(index, 0, &native) : SDL_GetDefaultAudioInfo(&defaultName, &native, 0);
        SDL_free(defaultName);
        if (known == 0 && native.freq >= 8000 && native.freq <= 192000)
            want.freq = native.freq;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = static_cast<Uint16>(periodFrames);
        want.callback = &SdlOutput::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No format changes allowed: SDL converts to whatever the hardware runs, the mixer always sees float stereo.
        m_device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (m_device == 0)
            return false;
        m_period = have.samples;
        m_rate = static_cast<uint32_t>(have.freq);
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    void close() override
    {
        if (m_device != 0)
            SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }

    bool lost() override { return m_device != 0 && SDL_GetAudioDeviceStatus(m_device) != SDL_AUDIO_PLAYING; }

    void restart() override
    {
        close();
        if (m_initialised)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_initialised = false;
    }

    uint32_t periodFrames() const override { return m_period; }
    uint32_t rate() const override { return m_rate; }

private:
    bool ensureInit()
    {
        if (m_initialised)
            return true;
        // The host program owns SIGINT and SIGTERM: SDL would turn them into quit events that nobody reads, and a
        // plain `kill` or the end of the session would no longer end the program.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The native PipeWire driver starts sound much sooner than going through its PulseAudio server, so it comes
        // first unless the user chose a driver; anything else falls back to SDL's own order.
        if (!std::getenv("SDL_AUDIODRIVER")) {
            SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire");
            m_initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        }
        if (!m_initialised)
            m_initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        return m_initialised;
    }

    static void SDLCALL callback(void* user, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlOutput*>(user);
        self->m_render(self->m_user, reinterpret_cast<float*>(stream), nullptr,
                       static_cast<size_t>(len) / (2 * sizeof(float)));
    }

    bool m_initialised = false;
    SDL_AudioDeviceID m_device = 0;
    uint32_t m_period = 0;
    uint32_t m_rate = 0;
    RenderFn m_render = nullptr;
    void* m_user = nullptr;
};

} // namespace

Output& sdlOutput()
{
    static SdlOutput output;
    return output;
}

} // namespace qlaudio
