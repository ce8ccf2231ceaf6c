// SPDX-License-Identifier: MIT
// The reference for heard_latency: as little as a program can do between a key and a sound. It watches the keyboard
// and the pointer through XInput2 raw events on the root window, holds one clip as PCM at the device rate (decoded
// before anything is timed, with the encoder's and decoder's delay removed), and copies it into an SDL2 device of the
// given period on the first callback after a press. F5 or a release of the first pointer button plays; F4 stops.
//
//   heard_reference CLIP.mp3 [PERIOD_FRAMES]     prints "ready RATE PERIOD" once the device runs
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <mpg123.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<float> g_pcm;     // interleaved stereo at the device rate
std::atomic<long> g_start{0}; // bumped by each play; the callback restarts when it sees a new value
std::atomic<bool> g_playing{false};

// Decodes to float, stereo, at the clip's rate, without the codec delay: libmpg123 cuts the encoder's and the
// decoder's delay that an Info frame declares; without one, only the decoder's own start-up delay is known, and it is
// cut here.
std::vector<float> decode(const std::vector<unsigned char>& bytes, long& rate)
{
    std::vector<float> out;
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    mpg123_open_feed(mh);
    mpg123_feed(mh, bytes.data(), bytes.size());
    int channels = 2, encoding = 0;
    for (;;) {
        unsigned char* audio = nullptr;
        size_t n = 0;
        off_t num = 0;
        const int rc = mpg123_decode_frame(mh, &num, &audio, &n);
        if (rc == MPG123_NEW_FORMAT) {
            mpg123_getformat(mh, &rate, &channels, &encoding);
            continue;
        }
        if (rc != MPG123_OK)
            break;
        const auto* f = reinterpret_cast<const float*>(audio);
        for (size_t i = 0; i < n / sizeof(float); i += static_cast<size_t>(channels)) {
            out.push_back(f[i]);
            out.push_back(channels == 2 ? f[i + 1] : f[i]);
        }
    }
    long encoderDelay = -1, decoderDelay = -1;
    mpg123_getstate(mh, MPG123_ENC_DELAY, &encoderDelay, nullptr);
    mpg123_getstate(mh, MPG123_DEC_DELAY, &decoderDelay, nullptr);
    if (encoderDelay < 0 && decoderDelay > 0 && out.size() > 2 * static_cast<size_t>(decoderDelay))
        out.erase(out.begin(), out.begin() + 2 * decoderDelay);
    mpg123_delete(mh);
    return out;
}

std::vector<float> resample(const std::vector<float>& in, long from, long to)
{
    if (from == to)
        return in;
    const size_t frames = in.size() / 2;
    const size_t outFrames =
        static_cast<size_t>(static_cast<double>(frames) * static_cast<double>(to) / static_cast<double>(from));
    std::vector<float> out(outFrames * 2);
    for (size_t i = 0; i < outFrames; ++i) {
        const double pos = static_cast<double>(i) * static_cast<double>(from) / static_cast<double>(to);
        const size_t k = static_cast<size_t>(pos);
        const float t = static_cast<float>(pos - static_cast<double>(k));
        for (int c = 0; c < 2; ++c) {
            const float a = in[2 * k + c];
            const float b = k + 1 < frames ? in[2 * (k + 1) + c] : a;
            out[2 * i + c] = a + (b - a) * t;
        }
    }
    return out;
}

void SDLCALL callback(void*, Uint8* stream, int len)
{
    static long served = 0;
    static size_t pos = 0;
    auto* out = reinterpret_cast<float*>(stream);
    const size_t n = static_cast<size_t>(len) / sizeof(float);
    // In this order: a play bumps the start before it sets playing, so a callback that sees it playing sees its start.
    const bool playing = g_playing.load();
    const long start = g_start.load();
    if (start != served) {
        served = start;
        pos = 0;
    }
    size_t i = 0;
    if (playing) {
        for (; i < n && pos < g_pcm.size(); ++i)
            out[i] = g_pcm[pos++];
    }
    for (; i < n; ++i)
        out[i] = 0.0f;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: heard_reference CLIP.mp3 [PERIOD_FRAMES]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    mpg123_init();
    long rate = 0;
    const std::vector<float> pcm = decode(bytes, rate);
    if (pcm.empty()) {
        std::fprintf(stderr, "heard_reference: %s does not decode\n", argv[1]);
        return 2;
    }

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!std::getenv("SDL_AUDIODRIVER"))
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "heard_reference: %s\n", SDL_GetError());
        return 2;
    }
    SDL_AudioSpec native{};
    char* name = nullptr;
    SDL_AudioSpec want{};
    want.freq = SDL_GetDefaultAudioInfo(&name, &native, 0) == 0 && native.freq > 0 ? native.freq : 48000;
    SDL_free(name);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(argc > 2 ? std::atoi(argv[2]) : 256);
    want.callback = callback;
    SDL_AudioSpec have{};
    g_pcm = resample(pcm, rate, want.freq);
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        std::fprintf(stderr, "heard_reference: %s\n", SDL_GetError());
        return 2;
    }
    SDL_PauseAudioDevice(device, 0);

    Display* display = XOpenDisplay(nullptr);
    int opcode = 0, event = 0, error = 0;
    if (!display || !XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
        std::fprintf(stderr, "heard_reference: needs an X display with XInput 2\n");
        return 2;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    const int f5 = XKeysymToKeycode(display, XK_F5);
    const int f4 = XKeysymToKeycode(display, XK_F4);
    XSync(display, False);
    std::printf("ready %d %d\n", have.freq, have.samples);
    std::fflush(stdout);

    for (;;) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.xcookie.type != GenericEvent || e.xcookie.extension != opcode || !XGetEventData(display, &e.xcookie))
            continue;
        const auto* raw = static_cast<const XIRawEvent*>(e.xcookie.data);
        const bool play = (e.xcookie.evtype == XI_RawKeyPress && raw->detail == f5) ||
                          (e.xcookie.evtype == XI_RawButtonRelease && raw->detail == 1);
        const bool stop = e.xcookie.evtype == XI_RawKeyPress && raw->detail == f4;
        XFreeEventData(display, &e.xcookie);
        if (play) {
            g_start.fetch_add(1);
            g_playing.store(true);
        } else if (stop) {
            g_playing.store(false);
        }
    }
}
