// SPDX-License-Identifier: MIT
// Usage: decode_cost [clip.mp3 ...]
// CPU seconds that decoding costs per minute of audio, alone and with the conversion to the 44.1 kHz stereo device
// format that playback does. Without arguments it encodes a minute of noise as a 320 kbit/s stereo clip and as an
// 11.025 kHz MPEG-2.5 clip (needs sox and lame on PATH).
#include "qlaudio.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// CPU seconds per minute of audio, repeating the decode until at least a second of CPU time is spent.
double costPerMinute(const std::vector<uint8_t>& clip, uint32_t rate, double& audioSeconds,
                     int64_t* ownFrames = nullptr)
{
    uint32_t clipRate = 0;
    int runs = 0;
    int64_t frames = 0;
    const double start = cpuSeconds();
    double spent = 0;
    do {
        frames = qlaudio_decode(clip.data(), clip.size(), rate, &clipRate, nullptr);
        if (frames < 0)
            return -1;
        ++runs;
        spent = cpuSeconds() - start;
    } while (spent < 1.0);
    audioSeconds = static_cast<double>(frames) / (rate ? rate : clipRate);
    if (ownFrames)
        *ownFrames = frames;
    return spent / runs / (audioSeconds / 60.0);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> clips(argv + 1, argv + argc);
    std::string tmp;
    if (clips.empty()) {
        char dir[] = "/tmp/decode_cost.XXXXXX";
        if (!mkdtemp(dir))
            return 1;
        tmp = dir;
        const std::string noise = "sox -n -r 44100 -c 2 -b 16 " + tmp + "/n.wav synth 60 pinknoise gain -6";
        const std::string a = "lame --quiet -b 320 -m s " + tmp + "/n.wav " + tmp + "/stereo_320k.mp3";
        const std::string b = "lame --quiet --resample 11.025 -b 32 -m j " + tmp + "/n.wav " + tmp + "/mpeg25_11k.mp3";
        if (std::system(noise.c_str()) != 0 || std::system(a.c_str()) != 0 || std::system(b.c_str()) != 0) {
            std::fprintf(stderr, "cannot make the test clips (sox, lame)\n");
            return 1;
        }
        clips = {tmp + "/stereo_320k.mp3", tmp + "/mpeg25_11k.mp3"};
    }
    // The made clips carry lame's info frame, so a play yields exactly the 60 s that went into the encoder.
    const int64_t expectedFrames[] = {60 * 44100, 60 * 11025};
    int wrongLength = 0;
    std::printf("%-40s %8s %18s %22s\n", "clip", "seconds", "decode cpu s/min", "+ to 44.1k cpu s/min");
    for (size_t i = 0; i < clips.size(); ++i) {
        const auto& path = clips[i];
        const auto bytes = readFile(path);
        double seconds = 0, ignored = 0;
        int64_t frames = 0;
        const double own = costPerMinute(bytes, 0, seconds, &frames);
        const double device = costPerMinute(bytes, 44100, ignored);
        std::printf("%-40s %8.1f %18.4f %22.4f\n", path.substr(path.rfind('/') + 1).c_str(), seconds, own, device);
        if (!tmp.empty() && frames != expectedFrames[i]) {
            std::printf("  %s: %lld sample frames, not the %lld encoded\n", path.c_str(),
                        static_cast<long long>(frames), static_cast<long long>(expectedFrames[i]));
            ++wrongLength;
        }
    }
    if (!tmp.empty())
        std::system(("rm -rf " + tmp).c_str());
    return wrongLength ? 1 : 0;
}
