// SPDX-License-Identifier: MIT
// The reference for the Windows side of wine_latency: the least a WASAPI program does to sound on request. The
// default endpoint in shared mode at the engine's default period, event driven, its stream started once and kept
// running (silence while nothing plays), a 1 kHz tone written into the next buffer on request. No audio library,
// nothing decoded: what is left is the path through WASAPI (under Wine: its PulseAudio driver and the sound server).
//
//   wasapi_reference   prints "ready" once its stream runs, then reads lines from standard input: "p" starts the tone
//                      and prints "played", "s" stops it; end of input ends the program.
#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

constexpr double kTonePi = 3.14159265358979323846;

std::atomic<bool> g_playing{false};
std::atomic<bool> g_quit{false};

bool isFloat(const WAVEFORMATEX* format)
{
    return format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT ||
           (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE &&
            reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format)->SubFormat.Data1 == WAVE_FORMAT_IEEE_FLOAT);
}

} // namespace

int main()
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IMMDeviceEnumerator* enumerator = nullptr;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    WAVEFORMATEX* format = nullptr;
    UINT32 bufferFrames = 0;
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const bool ok =
        SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                   reinterpret_cast<void**>(&enumerator))) &&
        SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device)) &&
        SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client))) &&
        SUCCEEDED(client->GetMixFormat(&format)) && (isFloat(format) || format->wBitsPerSample == 16) &&
        SUCCEEDED(
            client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 0, 0, format, nullptr)) &&
        SUCCEEDED(client->SetEventHandle(event)) && SUCCEEDED(client->GetBufferSize(&bufferFrames)) &&
        SUCCEEDED(client->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&render))) &&
        SUCCEEDED(client->Start());
    if (!ok) {
        std::fprintf(stderr, "wasapi_reference: the default endpoint did not open\n");
        return 1;
    }
    const unsigned channels = format->nChannels;
    const bool floatSamples = isFloat(format);
    const double step = 2 * kTonePi * 1000.0 / format->nSamplesPerSec;
    std::thread renderer([&] {
        double phase = 0;
        while (!g_quit.load()) {
            if (WaitForSingleObject(event, 200) != WAIT_OBJECT_0)
                continue;
            UINT32 padding = 0;
            BYTE* data = nullptr;
            if (FAILED(client->GetCurrentPadding(&padding)) || padding >= bufferFrames ||
                FAILED(render->GetBuffer(bufferFrames - padding, &data)))
                continue;
            const UINT32 frames = bufferFrames - padding;
            const bool playing = g_playing.load();
            for (UINT32 f = 0; f < frames; ++f) {
                const float value = playing ? 0.5f * static_cast<float>(std::sin(phase)) : 0.0f;
                phase = playing ? phase + step : 0;
                for (unsigned c = 0; c < channels; ++c) {
                    if (floatSamples)
                        reinterpret_cast<float*>(data)[f * channels + c] = value;
                    else
                        reinterpret_cast<int16_t*>(data)[f * channels + c] = static_cast<int16_t>(value * 32767);
                }
            }
            render->ReleaseBuffer(frames, 0);
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        g_playing = line.rfind('p', 0) == 0;
        if (g_playing) {
            std::printf("played\n");
            std::fflush(stdout);
        }
    }
    g_quit = true;
    renderer.join();
    client->Stop();
    return 0;
}
