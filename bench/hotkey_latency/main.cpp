// SPDX-License-Identifier: MIT
// Time from a key press (injected with XTest) to the first non-zero sample handed to the audio device, through the
// program's own path: the X11 keyboard backend, the 10 ms poll, a detached action thread, the player and the audio
// library. Printed beside the budget it is judged against: one poll period plus one device period.
//
//   hotkey_latency [--presses N] [--device N]     (needs DISPLAY and a sound server, e.g. tools/test-services.sh)
#include "clip_catalogue.h"
#include "hotkey_table.h"
#include "keyboard_backend.h"
#include "player.h"
#include "poll_timer_qt.h"
#include "qlaudio.h"

#include <QCoreApplication>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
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
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv)
{
    int presses = 60;
    int device = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--presses"))
            presses = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--device"))
            device = std::atoi(argv[i + 1]);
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
    std::atomic<std::int64_t> pressedAt{0};
    table.registerHotkey([&](std::intptr_t) { player.playClip(assets::clipBlob(1)); }, 116); // F5

    std::vector<double> latenciesMs;
    const KeyCode f5 = XKeysymToKeycode(injector, XK_F5);
    std::thread presser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int n = 0; n < presses; ++n) {
            const playback::StreamHandle before = player.currentStream();
            pressedAt = nowNs();
            XTestFakeKeyEvent(injector, f5, True, CurrentTime);
            XFlush(injector);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            XTestFakeKeyEvent(injector, f5, False, CurrentTime);
            XFlush(injector);
            const std::int64_t deadline = nowNs() + 1'000'000'000;
            std::int64_t sounded = 0;
            while (!sounded && nowNs() < deadline) {
                const playback::StreamHandle h = player.currentStream();
                if (h != before)
                    sounded = qlaudio_first_sound_ns(h);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (sounded)
                latenciesMs.push_back(static_cast<double>(sounded - pressedAt) / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    presser.join();
    const double periodMs = qlaudio_rate() ? 1000.0 * qlaudio_period() / qlaudio_rate() : 0.0;
    player.stopPlayback();
    audio.free();

    if (latenciesMs.empty()) {
        std::fprintf(stderr, "hotkey_latency: no press was heard\n");
        return 1;
    }
    std::printf("key press -> first non-zero sample, %zu of %d presses heard\n", latenciesMs.size(), presses);
    std::printf("  p50 %.2f ms   p99 %.2f ms   max %.2f ms\n", percentile(latenciesMs, 0.5),
                percentile(latenciesMs, 0.99), *std::max_element(latenciesMs.begin(), latenciesMs.end()));
    std::printf("  budget: one poll period + one device period = 10.00 + %.2f = %.2f ms\n", periodMs, 10.0 + periodMs);
    return 0;
}
