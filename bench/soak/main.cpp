// SPDX-License-Identifier: MIT
// Usage: soak [--seconds N] [--threads N] [--library PATH] [--check]
// Hours of live use compressed: threads fire random plays, stops, volume moves and device switches (close and open
// again) at the real player over the real audio library and the real clips, as clicks and shortcuts do in the program.
// Reports the operations done, resident memory, the library's live streams and the process's threads. With --check
// it exits non-zero unless the end state is clean: at most the last started stream alive, threads back to where they
// were, and memory not growing after the warm-up.
#include "audio_library_loader.h"
#include "clip_catalogue.h"
#include "player.h"
#include "qlaudio.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRate = 44100;
// Resident memory may settle a little after the warm-up (allocator arenas of the worker threads); growth beyond this
// over the rest of the run is a leak.
constexpr long kRssSlackKiB = 16 * 1024;
// Sanitizers keep freed memory in quarantine and shadow it, so resident memory says nothing about leaks there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryChecked = false;
#else
constexpr bool kMemoryChecked = true;
#endif
// Exit status that CTest reads as "skipped" (no sound server and QL_NO_SERVICES=1).
constexpr int kSkipped = 77;

enum Op { kPlay, kStop, kVolume, kSwitch, kOpCount };
const char* const kOpNames[kOpCount] = {"play", "stop", "volume", "device switch"};

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

int threadCount()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

struct Options {
    double seconds = 600;
    int threads = 4;
    std::string library = QL_AUDIOLIB_FILE;
    bool check = false;
};

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue)
            options.seconds = std::atof(argv[++i]);
        else if (arg == "--threads" && hasValue)
            options.threads = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--library" && hasValue)
            options.library = argv[++i];
        else if (arg == "--check")
            options.check = true;
        else
            return false;
    }
    return options.seconds > 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: soak [--seconds N] [--threads N] [--library PATH] [--check]\n");
        return 2;
    }

    playback::LoadedAudioLibrary audio(options.library, [](const std::string& file, const std::string& function) {
        std::fprintf(stderr, "soak: cannot load %s from %s\n", function.c_str(), file.c_str());
        std::exit(2);
    });
    playback::Player player(audio);

    QlDeviceInfo info{};
    int devices = 0;
    while (devices < 128 && audio.getDeviceInfo(static_cast<std::uint32_t>(devices + 1), &info))
        ++devices;
    // The same mapping as the loader's, for the extra entry point that counts streams.
    void* library = dlopen(options.library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto liveStreams = library ? reinterpret_cast<decltype(&qlaudio_live_streams)>(dlsym(library, "qlaudio_live_streams"))
                               : nullptr;
    if (!liveStreams) {
        std::fprintf(stderr, "soak: %s has no qlaudio_live_streams\n", options.library.c_str());
        return 2;
    }
    if (devices == 0) {
        std::fprintf(stderr, "soak: no output device listed (is the sound server running?)\n");
        return std::getenv("QL_NO_SERVICES") && std::strcmp(std::getenv("QL_NO_SERVICES"), "1") == 0 ? kSkipped : 1;
    }
    if (!audio.init(-1, kRate, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "soak: the default device does not open\n");
        return 1;
    }
    player.setCurrentVolume(1.0f);

    std::vector<const assets::EmbeddedBlob*> clips;
    for (const auto& row : assets::clipCatalogue())
        clips.push_back(row.clip);

    // Warm-up: one of each operation, so that first-use allocations (decoder tables, device threads) are counted in
    // the baseline rather than as growth.
    player.playClip(clips.front());
    player.applyVolume(25);
    player.stopPlayback();
    const int threadsAtStart = threadCount();
    const long rssAtStart = residentKiB();

    std::array<std::atomic<long>, kOpCount> done{};
    std::atomic<bool> stop{false};
    // A switch is a close and an open; the device is switched from one thread at a time, as the program's device
    // list does on its GUI thread, while plays and stops go on from the others.
    std::mutex switchMutex;
    auto worker = [&](unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> pick(0, 999), clip(0, static_cast<int>(clips.size()) - 1),
            position(1, 50), device(-1, devices), pauseUs(0, 2000);
        while (!stop.load(std::memory_order_relaxed)) {
            const int roll = pick(rng);
            const Op op = roll < 450 ? kPlay : roll < 650 ? kStop : roll < 995 ? kVolume : kSwitch;
            switch (op) {
            case kPlay:
                player.playClip(clips[static_cast<size_t>(clip(rng))]);
                break;
            case kStop:
                player.stopPlayback();
                break;
            case kVolume:
                player.applyVolume(position(rng));
                break;
            case kSwitch: {
                int target = device(rng);
                if (target == 0)
                    target = -1;
                std::lock_guard lock(switchMutex);
                audio.free();
                audio.init(target, kRate, 0, nullptr, nullptr);
                break;
            }
            case kOpCount:
                break;
            }
            done[op].fetch_add(1, std::memory_order_relaxed);
            std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(rng)));
        }
    };

    const auto start = Clock::now();
    std::vector<std::thread> workers;
    for (int i = 0; i < options.threads; ++i)
        workers.emplace_back(worker, 1234u + static_cast<unsigned>(i));
    long rssPeak = rssAtStart, rssAfterWarmup = -1;
    const double warmup = options.seconds / 4;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed >= options.seconds)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long>(1000, static_cast<long>((options.seconds - elapsed) * 1000) + 1)));
        const long rss = residentKiB();
        rssPeak = std::max(rssPeak, rss);
        if (rssAfterWarmup < 0 && elapsed >= warmup)
            rssAfterWarmup = rss;
    }
    stop = true;
    for (auto& t : workers)
        t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    // With every worker done, the only stream allowed to be alive is the player's current one.
    const std::uint32_t live = liveStreams();
    const bool currentAlive = audio.channelSetAttribute(player.currentStream(), playback::kAttribVolume,
                                                        player.currentVolume()) != 0;
    // Threads are compared in the state they were counted in at the start: the default device open.
    audio.free();
    const bool reopened = audio.init(-1, kRate, 0, nullptr, nullptr) != 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int threadsAtEnd = threadCount();
    const long rssAtEnd = residentKiB();
    if (rssAfterWarmup < 0)
        rssAfterWarmup = rssAtStart;

    long total = 0;
    std::printf("soak: %.0f s, %d threads, %d output devices\n", elapsed, options.threads, devices);
    for (int op = 0; op < kOpCount; ++op) {
        std::printf("  %-14s %ld\n", kOpNames[op], done[op].load());
        total += done[op];
    }
    std::printf("  operations     %ld (%.0f per second)\n", total, static_cast<double>(total) / elapsed);
    std::printf("  resident KiB   start %ld, after warm-up %ld, peak %ld, end %ld\n", rssAtStart, rssAfterWarmup,
                rssPeak, rssAtEnd);
    std::printf("  live streams   %u (current stream %s)\n", live, currentAlive ? "alive" : "gone");
    std::printf("  threads        start %d, end %d\n", threadsAtStart, threadsAtEnd);

    if (!options.check)
        return 0;
    bool ok = true;
    auto expect = [&ok](bool condition, const char* what) {
        if (!condition) {
            std::printf("FAILED: %s\n", what);
            ok = false;
        }
    };
    expect(live <= 1, "at most one stream alive at the end");
    expect(live == 0 || currentAlive, "the stream alive at the end is the last one started");
    expect(reopened, "the default device opens again after the run");
    expect(threadsAtEnd <= threadsAtStart, "no threads left behind");
    expect(!kMemoryChecked || rssAtEnd - rssAfterWarmup <= kRssSlackKiB,
           "resident memory does not grow after the warm-up");
    expect(done[kPlay] > 0 && done[kStop] > 0 && done[kVolume] > 0 && done[kSwitch] > 0, "every operation ran");
    return ok ? 0 : 1;
}
