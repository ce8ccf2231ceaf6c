// SPDX-License-Identifier: MIT
// The output through SDL, where no PipeWire server answers (or QLAUDIO_OUTPUT=sdl). The monitor is a second SDL
// device on a clock of its own, fed the output's mix through a MonitorFeed. SDL tells of no output coming back to an
// open device, so a chosen monitor is looked at again when a clip plays or its state is asked: let go of when its
// output is no longer listed, taken up again when it is.
#include "monitor_feed.h"
#include "output.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace qlaudio {

namespace {

// The monitor's delay behind the output stays under this many periods; more is dropped.
constexpr size_t kMonitorBacklogPeriods = 3;
constexpr size_t kMonitorFeedFrames = 16384;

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
        m_deviceName = name ? name : "";
        openMonitor();
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    void close() override
    {
        closeMonitor();
        if (m_device != 0)
            SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }

    // SDL gives no IDs: the name alone picks.
    void setMonitor(const std::string& name, const std::string& /*id*/) override
    {
        if (name == m_monitorName)
            return;
        closeMonitor();
        m_monitorName = name;
        m_monitorChosen.store(!name.empty());
        m_monitorWanted.store(!name.empty());
        if (m_device != 0)
            openMonitor();
    }

    MonitorState monitorState() override
    {
        if (m_monitorName.empty())
            return MonitorState::None;
        return m_monitorWanted.load() ? MonitorState::Missing : MonitorState::Playing;
    }

    bool checkMonitorOnPlay() const override { return m_monitorChosen.load(); }

    void refreshMonitor() override
    {
        if (m_monitorName.empty() || !ensureInit())
            return;
        // A device whose output went away stops; one whose output is no longer listed may have been moved elsewhere
        // by the sound server, which the monitor must never be.
        if (m_monitor != 0 && (SDL_GetAudioDeviceStatus(m_monitor) != SDL_AUDIO_PLAYING || listedAt(m_monitorName) < 0))
            closeMonitor();
        if (m_monitor == 0 && m_device != 0)
            openMonitor();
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

    // The device index listed under name, or -1.
    static int listedAt(const std::string& name)
    {
        for (int i = 0, count = SDL_GetNumAudioDevices(0); i < count; ++i) {
            const char* listed = SDL_GetAudioDeviceName(i, 0);
            if (listed && name == listed)
                return i;
        }
        return -1;
    }

    // With the output open: the chosen monitor opened on its own device at the output's rate and period, unless it is
    // the output itself or is not listed.
    void openMonitor()
    {
        if (m_monitorName.empty())
            return;
        if (m_monitorName == m_deviceName) {
            m_monitorWanted.store(false); // the effects play there already
            return;
        }
        const int index = listedAt(m_monitorName);
        if (index < 0) {
            m_monitorWanted.store(true);
            return;
        }
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(m_rate);
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = static_cast<Uint16>(m_period);
        want.callback = &SdlOutput::monitorCallback;
        want.userdata = this;
        SDL_AudioSpec have{};
        m_monitor = SDL_OpenAudioDevice(SDL_GetAudioDeviceName(index, 0), 0, &want, &have, 0);
        m_monitorWanted.store(m_monitor == 0);
        if (m_monitor == 0)
            return;
        m_monitorPeriod = have.samples;
        m_feed.clear(); // what an earlier monitor left unread is old
        m_feeding.store(true);
        SDL_PauseAudioDevice(m_monitor, 0);
    }

    void closeMonitor()
    {
        m_feeding.store(false);
        if (m_monitor != 0)
            SDL_CloseAudioDevice(m_monitor);
        m_monitor = 0;
        m_monitorWanted.store(!m_monitorName.empty());
    }

    static void SDLCALL callback(void* user, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlOutput*>(user);
        const size_t frames = static_cast<size_t>(len) / (2 * sizeof(float));
        auto* out = reinterpret_cast<float*>(stream);
        self->m_render(self->m_user, out, nullptr, frames);
        if (self->m_feeding.load())
            self->m_feed.write(out, frames);
    }

    static void SDLCALL monitorCallback(void* user, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlOutput*>(user);
        const size_t frames = static_cast<size_t>(len) / (2 * sizeof(float));
        const size_t period = std::max<size_t>(self->m_period, self->m_monitorPeriod);
        self->m_feed.read(reinterpret_cast<float*>(stream), frames, period, kMonitorBacklogPeriods * period);
    }

    bool m_initialised = false;
    SDL_AudioDeviceID m_device = 0;
    uint32_t m_period = 0;
    uint32_t m_rate = 0;
    RenderFn m_render = nullptr;
    void* m_user = nullptr;
    std::string m_deviceName; // as listed; empty for the default

    std::string m_monitorName;
    SDL_AudioDeviceID m_monitor = 0;
    uint32_t m_monitorPeriod = 0;
    std::atomic<bool> m_monitorChosen{false};
    std::atomic<bool> m_monitorWanted{false}; // chosen and not playing
    std::atomic<bool> m_feeding{false};
    MonitorFeed m_feed{kMonitorFeedFrames};
};

} // namespace

Output& sdlOutput()
{
    static SdlOutput output;
    return output;
}

} // namespace qlaudio
