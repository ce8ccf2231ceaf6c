// SPDX-License-Identifier: MIT
// Usage: audio_latency [clip.mp3] [plays]
// Plays the clip from memory again and again the way the player does and records the time from the making of the
// stream (where a click starts) to the first non-zero sample handed to the device, for each device period, with this
// library and with SDL2_mixer on the same SDL driver and device. A second row per period does the same with a WAV file
// on disk, as a button with a sound of the user's plays it (the stream is made from the path at each play). The device
// is the sink described "Headset (USB) [2]" when it exists, else the system default (SDL_AUDIODRIVER=dummy works too).
#include "../common/play_latency.h"
#include "qlaudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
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
#include <unistd.h>
#include <vector>

namespace {

using bench::Stats;

constexpr uint32_t kPeriods[] = {128, 256, 512};
constexpr const char* kPreferredSink = "Headset (USB) [2]";

// A 2-second 1000 Hz stereo 16-bit WAV at 44100 Hz in the temporary folder; its path.
std::string writeToneWav()
{
    const char* folder = std::getenv("TMPDIR");
    const std::string path =
        std::string(folder && *folder ? folder : "/tmp") + "/audio_latency_" + std::to_string(::getpid()) + ".wav";
    constexpr uint32_t kRate = 44100, kFrames = 2 * kRate;
    std::vector<int16_t> samples(2 * kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
        samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 1000.0 * i / kRate));
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream out(path, std::ios::binary);
    auto le = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    out << "RIFF";
    le(36 + dataBytes, 4);
    out << "WAVEfmt ";
    le(16, 4), le(1, 2), le(2, 2), le(kRate, 4), le(kRate * 4, 4), le(4, 2), le(16, 2);
    out << "data";
    le(dataBytes, 4);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : QL_DEFAULT_CLIP;
    const int plays = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> clip((std::istreambuf_iterator<char>(in)), {});
    if (clip.empty()) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }

    // The library picks the SDL driver; SDL2_mixer then shares the same SDL audio subsystem and device.
    int device = -1;
    std::string deviceName;
    QlDeviceInfo info{};
    for (uint32_t i = 1; i <= 128; ++i) {
        if (BASS_GetDeviceInfo(i, &info) && std::strcmp(info.name, kPreferredSink) == 0) {
            device = static_cast<int>(i);
            deviceName = info.name;
        }
    }
    if (Mix_Init(MIX_INIT_MP3) == 0)
        std::fprintf(stderr, "SDL2_mixer has no MP3 support: %s\n", Mix_GetError());
    std::printf("driver %s, device %s, clip %s, %d plays per row\n", SDL_GetCurrentAudioDriver(),
                deviceName.empty() ? "(default)" : deviceName.c_str(), path.c_str(), plays);
    const std::string wav = writeToneWav();
    std::printf("%-20s %-13s | %-29s | %-29s | %-29s\n", "period@rate", "source", "qlaudio p50/p99/max ms",
                "SDL2_mixer same rate", "SDL2_mixer at 44100");
    struct Source {
        const char* name;
        bench::StreamMaker make;
        bench::MusicLoader load;
    };
    const Source sources[] = {
        {"embedded clip", [&] { return BASS_StreamCreateFile(1, clip.data(), 0, clip.size(), 0); },
         [&] { return Mix_LoadMUS_RW(SDL_RWFromConstMem(clip.data(), static_cast<int>(clip.size())), 1); }},
        {"own WAV file", [&] { return BASS_StreamCreateFile(0, wav.c_str(), 0, 0, 0); },
         [&] { return Mix_LoadMUS(wav.c_str()); }},
    };
    for (uint32_t period : kPeriods) {
        for (const Source& source : sources) {
            uint32_t granted = 0, rate = 0;
            const Stats ours = bench::runLibrary(source.make, device, period, plays, granted, rate);
            const char* name = deviceName.empty() ? nullptr : deviceName.c_str();
            const Stats same = bench::runMixer(source.load, name, rate, period, plays);
            const Stats usual = bench::runMixer(source.load, name, 44100, period, plays);
            const double periodMs = granted * 1000.0 / rate;
            const auto cell = [](const Stats& s) {
                char text[64];
                std::snprintf(text, sizeof text, "%6.2f %6.2f %6.2f  miss %-3d", s.p50, s.p99, s.max, s.missed);
                return std::string(text);
            };
            std::printf("%-5u@%-6u %5.2fms %-13s | %s | %s | %s\n", granted, rate, periodMs, source.name,
                        cell(ours).c_str(), cell(same).c_str(), cell(usual).c_str());
        }
    }
    std::remove(wav.c_str());
    Mix_Quit();
    return 0;
}
