// SPDX-License-Identifier: MIT
// Usage: output_latency [clip.mp3] [plays] [plays-after-idle]
// Plays the clip from memory again and again the way the player does and records the time from the play call to
// the first non-zero sample handed to the device, for each device period: this library with its native PipeWire
// output and with its SDL output, and SDL2_mixer on SDL's PipeWire driver and the same device. A last row plays once
// after each time the native output went idle (a few seconds without sound). The device is the sink described
// "Headset (USB) [2]" when it exists, else the system default. The library picks its output once per process, so each
// cell is measured by a child process of this program (--cell).
#include "../common/play_latency.h"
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

using bench::Stats;

constexpr uint32_t kPeriods[] = {128, 256, 512};
constexpr const char* kPreferredSink = "Headset (USB) [2]";

// Seconds the native output keeps running after the last sound, and a margin.
constexpr int kIdleWaitMs = 4000;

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
        const bench::MusicLoader load = [&] {
            return Mix_LoadMUS_RW(SDL_RWFromConstMem(clip.data(), static_cast<int>(clip.size())), 1);
        };
        s = bench::runMixer(load, deviceName.empty() ? nullptr : deviceName.c_str(), rate, period, plays,
                            {.fromPlayCall = true});
        Mix_Quit();
    } else {
        const bench::StreamMaker make = [&] { return BASS_StreamCreateFile(1, clip.data(), 0, clip.size(), 0); };
        s = bench::runLibrary(make, device, period, plays, granted, rate,
                              {.fromPlayCall = true, .idleWaitMs = kind == "idle" ? kIdleWaitMs : 0});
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
