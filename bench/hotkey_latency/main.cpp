// SPDX-License-Identifier: MIT
// Time from a key press (injected with XTest from a second X connection) through the program's own path: the X11
// keyboard backend, the key poll, a detached action thread, the player and the audio library, to what the library
// hands to the device. Each press is timed at every step, so the path and the clip's own lead-in show apart:
//   seen     the action thread runs (the poll saw the key)
//   played   the play call returned
//   start    the clip's first frame, of any value, was handed to the device
//   nonzero  the first sample that is not exactly zero was handed over (an encoder's near-silence counts here)
//   -40dB    the first sample above -40 dBFS was handed over (what a listener hears, before the sound server)
// Two conditions: a quiet keyboard (the poll sleeps until the X connection has news) and another key held (the poll
// runs on its period while any key is down).
//
//   hotkey_latency [--presses N] [--device N] [--clip N]   (needs DISPLAY and a sound server, e.g. test services)
#include "clip_catalogue.h"
#include "hotkey_table.h"
#include "keyboard_backend.h"
#include "player.h"
#include "poll_timer_qt.h"
#include "qlaudio.h"

#include <QCoreApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// The eight calls straight into the linked library: the benchmark measures the path, not the loader.
class LinkedAudio final : public playback::AudioApi {
public:
    int getDeviceInfo(std::uint32_t d, QlDeviceInfo* i) override { return BASS_GetDeviceInfo(d, i); }
    int init(std::int32_t d, std::uint32_t f, std::uint32_t fl, void* w, const void* g) override
    {
        return BASS_Init(d, f, fl, w, g);
    }
    int free() override { return BASS_Free(); }
    playback::StreamHandle streamCreateFile(int m, const void* f, std::uint64_t o, std::uint64_t l,
                                            std::uint32_t fl) override
    {
        return BASS_StreamCreateFile(m, f, o, l, fl);
    }
    int channelPlay(playback::StreamHandle h, int r) override { return BASS_ChannelPlay(h, r); }
    int channelStop(playback::StreamHandle h) override { return BASS_ChannelStop(h); }
    int streamFree(playback::StreamHandle h) override { return BASS_StreamFree(h); }
    int channelSetAttribute(playback::StreamHandle h, std::uint32_t a, float v) override
    {
        return BASS_ChannelSetAttribute(h, a, v);
    }
};

std::int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

enum Step { kSeen, kPlayed, kStart, kNonZero, kAudible, kSteps };
constexpr const char* kStepNames[kSteps] = {"seen", "played", "start", "nonzero", "-40dB"};

struct Condition {
    const char* name;
    KeySym held; // NoSymbol: nothing else held
};
constexpr Condition kConditions[] = {{"quiet keyboard", NoSymbol}, {"W held", XK_w}};

} // namespace

int main(int argc, char** argv)
{
    int presses = 60;
    int device = -1;
    int clip = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--presses"))
            presses = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--device"))
            device = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--clip"))
            clip = std::clamp(std::atoi(argv[i + 1]), 1, 90);
    }
    QCoreApplication app(argc, argv);
    auto keyboard = hotkeys::createKeyboardState();
    Display* injector = XOpenDisplay(nullptr);
    if (!keyboard || !injector) {
        std::fprintf(stderr, "hotkey_latency: needs an X display\n");
        return 2;
    }
    LinkedAudio audio;
    if (!audio.init(device, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "hotkey_latency: cannot open output device %d\n", device);
        return 2;
    }
    playback::Player player(audio);
    player.setCurrentVolume(1.0f);

    hotkeys::QtPollTimerFactory timers;
    hotkeys::HotkeyTable table(keyboard.get(), timers);
    std::atomic<std::int64_t> seenAt{0}, playedAt{0};
    const assets::EmbeddedBlob* blob = assets::clipBlob(clip);
    table.registerHotkey(
        [&](std::intptr_t) {
            seenAt = nowNs();
            player.playClip(blob);
            playedAt = nowNs();
        },
        116); // F5

    constexpr std::size_t kConditionCount = std::size(kConditions);
    std::array<std::array<std::vector<double>, kSteps>, kConditionCount> ms;
    int missed[kConditionCount] = {};
    const KeyCode f5 = XKeysymToKeycode(injector, XK_F5);
    std::thread presser([&] {
        std::mt19937 rng(7);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (std::size_t c = 0; c < kConditionCount; ++c) {
            const KeyCode held = kConditions[c].held != NoSymbol ? XKeysymToKeycode(injector, kConditions[c].held) : 0;
            if (held) {
                XTestFakeKeyEvent(injector, held, True, CurrentTime);
                XFlush(injector);
            }
            for (int n = 0; n < presses; ++n) {
                // Presses land anywhere in the poll's and the device's cycles.
                std::this_thread::sleep_for(std::chrono::microseconds(100'000 + rng() % 20'000));
                const playback::StreamHandle before = player.currentStream();
                seenAt = 0;
                playedAt = 0;
                const std::int64_t pressedAt = nowNs();
                XTestFakeKeyEvent(injector, f5, True, CurrentTime);
                XFlush(injector);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                XTestFakeKeyEvent(injector, f5, False, CurrentTime);
                XFlush(injector);
                const std::int64_t deadline = nowNs() + 1'000'000'000;
                std::int64_t at[kSteps] = {};
                while (!at[kAudible] && nowNs() < deadline) {
                    const playback::StreamHandle h = player.currentStream();
                    if (h != before && playedAt) {
                        at[kSeen] = seenAt;
                        at[kPlayed] = playedAt;
                        at[kStart] = qlaudio_start_ns(h);
                        at[kNonZero] = qlaudio_first_sound_ns(h);
                        at[kAudible] = qlaudio_first_audible_ns(h);
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
                if (!at[kAudible]) {
                    ++missed[c];
                    continue;
                }
                for (int s = 0; s < kSteps; ++s)
                    ms[c][s].push_back(static_cast<double>(at[s] - pressedAt) / 1e6);
            }
            if (held) {
                XTestFakeKeyEvent(injector, held, False, CurrentTime);
                XFlush(injector);
            }
        }
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    presser.join();
    const double periodMs = qlaudio_rate() ? 1000.0 * qlaudio_period() / qlaudio_rate() : 0.0;
    player.stopPlayback();
    audio.free();

    std::printf("key press -> each step, clip %d, %d presses per condition, device period %.2f ms\n", clip, presses,
                periodMs);
    std::printf("%-16s", "ms, p50 / p99");
    for (const char* name : kStepNames)
        std::printf("  %15s", name);
    std::printf("  missed\n");
    for (std::size_t c = 0; c < kConditionCount; ++c) {
        std::printf("%-16s", kConditions[c].name);
        for (int s = 0; s < kSteps; ++s)
            std::printf("  %6.2f / %6.2f", percentile(ms[c][s], 0.5), percentile(ms[c][s], 0.99));
        std::printf("  %d\n", missed[c]);
    }
    std::printf("budget for start: wake on the key + one device period = %.2f ms\n", periodMs);
    return 0;
}
