// SPDX-License-Identifier: MIT
// Usage: output_latency [clip.mp3] [plays] [plays-after-idle]
// Plays the clip from memory again and again the way the player does and records the time from the play call to
// the first non-zero sample handed to the device, for each device period: this library with its native PipeWire
// output and with its SDL output, and SDL2_mixer on SDL's PipeWire driver and the same device. A last row plays once
// after each time the native output went idle (a few seconds without sound). The device is the sink described
// "Headset (USB) [2]" when it exists, else the system default. The library picks its output once per process, so each
// cell is measured by a child process of this program (--cell).
#include "qlaudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kPeriods[] = {128, 256, 512};
constexpr const char* kPreferredSink = "Headset (USB) [2]";

int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Stats {
    double p50 = 0, p99 = 0, max = 0;
    int missed = 0;
};

Stats summarise(std::vector<double> ms, int missed)
{
    Stats s;
    s.missed = missed;
    if (ms.empty())
        return s;
    std::sort(ms.begin(), ms.end());
    s.p50 = ms[ms.size() / 2];
    s.p99 = ms[std::min(ms.size() - 1, (ms.size() * 99 + 99) / 100 - 1)];
    s.max = ms.back();
    return s;
}

// Waits a random part of a period so that play calls land anywhere in the device cycle.
void jitter(std::mt19937& rng) { std::this_thread::sleep_for(std::chrono::microseconds(5000 + rng() % 15000)); }

bool waitFor(const std::function<int64_t()>& probe, int64_t& when)
{
    const int64_t deadline = nowNs() + 1000000000;
    while ((when = probe()) == 0) {
        if (nowNs() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Seconds the native output keeps running after the last sound, and a margin.
constexpr int kIdleWaitMs = 4000;

Stats runLibrary(const std::vector<uint8_t>& clip, int device, uint32_t period, int plays, uint32_t& granted,
                 uint32_t& rate, bool afterIdle)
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
        if (afterIdle)
            std::this_thread::sleep_for(std::chrono::milliseconds(kIdleWaitMs));
        jitter(rng);
        BASS_ChannelStop(current);
        BASS_StreamFree(current);
        current = BASS_StreamCreateFile(1, clip.data(), 0, clip.size(), 0);
        const int64_t t0 = nowNs();
        BASS_ChannelPlay(current, 1);
        BASS_ChannelSetAttribute(current, QLAUDIO_ATTRIB_VOLUME, 1.0f);
        int64_t first = 0;
        if (waitFor([&] { return qlaudio_first_sound_ns(current); }, first))
            ms.push_back(static_cast<double>(first - t0) / 1e6);
        else
            ++missed;
    }
    BASS_Free();
    return summarise(ms, missed);
}

std::atomic<int64_t> g_mixerFirstSound{0};
std::atomic<bool> g_mixerArmed{false};

void SDLCALL postMix(void*, Uint8* stream, int len)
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

Stats runMixer(const std::vector<uint8_t>& clip, const char* deviceName, uint32_t rate, uint32_t period, int plays)
{
    if (Mix_OpenAudioDevice(static_cast<int>(rate), AUDIO_F32SYS, 2, static_cast<int>(period), deviceName, 0) != 0) {
        std::fprintf(stderr, "Mix_OpenAudioDevice failed: %s\n", Mix_GetError());
        return {};
    }
    Mix_SetPostMix(postMix, nullptr);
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
        current = Mix_LoadMUS_RW(SDL_RWFromConstMem(clip.data(), static_cast<int>(clip.size())), 1);
        g_mixerFirstSound.store(0);
        g_mixerArmed.store(true);
        const int64_t t0 = nowNs();
        Mix_PlayMusic(current, 0);
        Mix_VolumeMusic(MIX_MAX_VOLUME);
        int64_t first = 0;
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

int findDevice(std::string& name)
{
    QlDeviceInfo info{};
    for (uint32_t i = 1; i <= 128; ++i) {
        if (BASS_GetDeviceInfo(i, &info) && std::strcmp(info.name, kPreferredSink) == 0) {
            name = info.name;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// One cell, in this process: "lib" (the library, on the output QLAUDIO_OUTPUT names), "idle" (the same, each play
// after the output went idle) or "mixer" (SDL2_mixer at the given rate). Prints "granted rate p50 p99 max missed".
int cell(const std::vector<uint8_t>& clip, const std::string& kind, uint32_t period, uint32_t rate, int plays)
{
    std::string deviceName;
    const int device = findDevice(deviceName);
    Stats s;
    uint32_t granted = period;
    if (kind == "mixer") {
        if (Mix_Init(MIX_INIT_MP3) == 0)
            std::fprintf(stderr, "SDL2_mixer has no MP3 support: %s\n", Mix_GetError());
        s = runMixer(clip, deviceName.empty() ? nullptr : deviceName.c_str(), rate, period, plays);
        Mix_Quit();
    } else {
        s = runLibrary(clip, device, period, plays, granted, rate, kind == "idle");
    }
    std::printf("%u %u %f %f %f %d\n", granted, rate, s.p50, s.p99, s.max, s.missed);
    return 0;
}

struct Cell {
    uint32_t granted = 0, rate = 0;
    Stats s;
    bool ok = false;
};

Cell runCell(const char* self, const std::string& env, const std::string& clipPath, const std::string& kind,
             uint32_t period, uint32_t rate, int plays)
{
    const std::string cmd = env + " '" + self + "' --cell " + kind + " " + std::to_string(period) + " " +
                            std::to_string(rate) + " " + std::to_string(plays) + " '" + clipPath + "'";
    Cell c;
    if (FILE* pipe = popen(cmd.c_str(), "r")) {
        c.ok = std::fscanf(pipe, "%u %u %lf %lf %lf %d", &c.granted, &c.rate, &c.s.p50, &c.s.p99, &c.s.max,
                           &c.s.missed) == 6;
        pclose(pipe);
    }
    return c;
}

std::string text(const Cell& c)
{
    char out[64];
    if (!c.ok)
        return "(failed)";
    std::snprintf(out, sizeof out, "%6.2f %6.2f %6.2f  miss %-3d", c.s.p50, c.s.p99, c.s.max, c.s.missed);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 7 && std::strcmp(argv[1], "--cell") == 0) {
        std::ifstream in(argv[6], std::ios::binary);
        const std::vector<uint8_t> clip((std::istreambuf_iterator<char>(in)), {});
        return cell(clip, argv[2], static_cast<uint32_t>(std::atoi(argv[3])), static_cast<uint32_t>(std::atoi(argv[4])),
                    std::atoi(argv[5]));
    }
    const std::string path = argc > 1 ? argv[1] : QL_DEFAULT_CLIP;
    const int plays = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    const int idlePlays = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    const std::string native = "env -u SDL_AUDIODRIVER QLAUDIO_OUTPUT=pipewire";
    const std::string sdl = "env -u QLAUDIO_OUTPUT SDL_AUDIODRIVER=pipewire";
    std::printf("device %s, clip %s, %d plays per cell (p50/p99/max ms, play call to first sound)\n", kPreferredSink,
                path.c_str(), plays);
    std::printf("%-20s | %-29s | %-29s | %-29s\n", "period@rate", "native PipeWire output", "SDL output",
                "SDL2_mixer (SDL pipewire)");
    for (uint32_t period : kPeriods) {
        const Cell ours = runCell(argv[0], native, path, "lib", period, 0, plays);
        const Cell viaSdl = runCell(argv[0], sdl, path, "lib", period, 0, plays);
        const uint32_t rate = ours.ok ? ours.rate : 48000;
        const Cell mixer = runCell(argv[0], sdl, path, "mixer", period, rate, plays);
        const uint32_t granted = ours.ok ? ours.granted : period;
        std::printf("%-5u@%-6u %5.2fms | %s | %s | %s\n", granted, rate, granted * 1000.0 / rate, text(ours).c_str(),
                    text(viaSdl).c_str(), text(mixer).c_str());
    }
    const Cell idle = runCell(argv[0], native, path, "idle", 256, 0, idlePlays);
    std::printf("first play after idle, native output, 256 frames (%.2f ms), %d plays: %s\n",
                idle.ok ? 256 * 1000.0 / idle.rate : 0.0, idlePlays, text(idle).c_str());
    return 0;
}
