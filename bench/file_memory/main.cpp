// SPDX-License-Identifier: MIT
// Usage: file_memory [seconds-to-play]
// Resident memory of the process while sounds play, side by side: the device open with nothing playing, an embedded
// clip playing from memory, and a 30-minute FLAC file playing from disk (made once in the temporary folder with
// libsndfile, then reused). The budget for the file is 10 MB above idle; holding its samples would take the last
// column's amount.
#include "qlaudio.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

constexpr const char* kPreferredSink = "Headset (USB) [2]";
constexpr int kRate = 44100;
constexpr int kMinutes = 30;

long rssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// The half-hour file: a slow chord, so that FLAC has real work to do; made once.
std::string halfHourFlac()
{
    const char* folder = std::getenv("TMPDIR");
    const std::string path = std::string(folder && *folder ? folder : "/tmp") + "/qlsfx-bench-30min.flac";
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && info.st_size > 0)
        return path;
    SF_INFO format{};
    format.samplerate = kRate;
    format.channels = 2;
    format.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open((path + ".part").c_str(), SFM_WRITE, &format);
    if (!file)
        return {};
    std::vector<float> block(2 * kRate);
    for (long second = 0; second < kMinutes * 60L; ++second) {
        for (int i = 0; i < kRate; ++i) {
            const double t = static_cast<double>(second) + static_cast<double>(i) / kRate;
            const double v = 0.2 * std::sin(2 * M_PI * 220 * t) + 0.1 * std::sin(2 * M_PI * 331 * t);
            block[2 * i] = block[2 * i + 1] = static_cast<float>(v);
        }
        sf_writef_float(file, block.data(), kRate);
    }
    sf_close(file);
    std::rename((path + ".part").c_str(), path.c_str());
    return path;
}

// Plays the stream for `seconds` and returns the largest resident size seen meanwhile.
long peakWhilePlaying(QlStream stream, double seconds, bool mustLast)
{
    BASS_ChannelPlay(stream, 1);
    long peak = rssKiB();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peak = std::max(peak, rssKiB());
    }
    if (mustLast && !qlaudio_channel_playing(stream))
        std::fprintf(stderr, "the file stopped playing early\n");
    BASS_StreamFree(stream);
    return peak;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 5.0;
    std::ifstream in(QL_DEFAULT_CLIP, std::ios::binary);
    const std::vector<uint8_t> clip((std::istreambuf_iterator<char>(in)), {});
    const std::string flac = halfHourFlac();
    if (clip.empty() || flac.empty()) {
        std::fprintf(stderr, "cannot read the clip or make the FLAC file\n");
        return 1;
    }

    int device = -1;
    QlDeviceInfo info{};
    for (uint32_t i = 1; i <= 128; ++i)
        if (BASS_GetDeviceInfo(i, &info) && std::strcmp(info.name, kPreferredSink) == 0)
            device = static_cast<int>(i);
    if (!BASS_Init(device, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "BASS_Init(%d) failed\n", device);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long idle = rssKiB();
    const long clipPeak = peakWhilePlaying(BASS_StreamCreateFile(1, clip.data(), 0, clip.size(), 0), 1.0, false);
    const long filePeak = peakWhilePlaying(BASS_StreamCreateFile(0, flac.c_str(), 0, 0, 0), seconds, true);
    BASS_Free();

    const double wholeMiB = kMinutes * 60.0 * kRate * 2 * sizeof(float) / (1024.0 * 1024.0);
    std::printf("RSS in MiB, %.0f s of play per row; %s\n", seconds, flac.c_str());
    std::printf("%-10s | %-26s | %-30s | %-10s | %s\n", "idle", "embedded clip playing (+)", "30-min FLAC playing (+)",
                "budget", "its samples held in memory");
    std::printf("%10.1f | %12.1f (%+8.2f)      | %12.1f (%+8.2f)          | %+10.1f | %+.1f\n", idle / 1024.0,
                clipPeak / 1024.0, (clipPeak - idle) / 1024.0, filePeak / 1024.0, (filePeak - idle) / 1024.0, 10.0,
                wholeMiB);
    return 0;
}
