// SPDX-License-Identifier: MIT
// The peer of the Windows monitor in monitor_bench.py: the least a WASAPI program does to play one sound on two
// endpoints at once. Both endpoints in shared mode at the engine's default period, their streams started once and kept
// running (silence while nothing plays), one thread woken by the first endpoint's event topping both buffers up in the
// same pass, a 1 kHz burst of 0.2 s begun in both in the same pass on request. No audio library: what is left is the
// path through WASAPI (under Wine: its PulseAudio driver and the sound server), twice.
//
//   wasapi_two_outputs NAME1 NAME2   the endpoints by friendly name; prints "ready" once both streams run, then reads
//                                    lines from standard input: "p" plays the burst and prints "played"; end of input
//                                    ends the program.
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

// PKEY_Device_FriendlyName.
constexpr PROPERTYKEY kFriendlyName = {{0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}},
                                       14};
constexpr double kPi = 3.14159265358979323846;

struct Endpoint {
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    UINT32 bufferFrames = 0;
    unsigned channels = 0;
    unsigned rate = 0;
    bool floatSamples = false;
    long long burstLeft = 0; // frames of the burst still to write
    double phase = 0;

    // Tops the buffer up; the burst's frames first, silence after.
    void fill()
    {
        UINT32 padding = 0;
        BYTE* data = nullptr;
        if (FAILED(client->GetCurrentPadding(&padding)) || padding >= bufferFrames ||
            FAILED(render->GetBuffer(bufferFrames - padding, &data)))
            return;
        const UINT32 frames = bufferFrames - padding;
        for (UINT32 f = 0; f < frames; ++f) {
            const float value = burstLeft > 0 ? 0.25f * static_cast<float>(std::cos(phase)) : 0.0f;
            phase = burstLeft-- > 0 ? phase + 2 * kPi * 1000.0 / rate : 0;
            for (unsigned c = 0; c < channels; ++c) {
                if (floatSamples)
                    reinterpret_cast<float*>(data)[f * channels + c] = value;
                else
                    reinterpret_cast<int16_t*>(data)[f * channels + c] = static_cast<int16_t>(value * 32767);
            }
        }
        render->ReleaseBuffer(frames, 0);
    }
};

std::wstring widen(const char* utf8)
{
    std::wstring wide(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), static_cast<int>(wide.size()));
    wide.resize(wide.size() - 1);
    return wide;
}

IMMDevice* endpointNamed(IMMDeviceEnumerator* enumerator, const std::wstring& name)
{
    IMMDeviceCollection* all = nullptr;
    UINT count = 0;
    IMMDevice* found = nullptr;
    if (FAILED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &all)) || FAILED(all->GetCount(&count)))
        return nullptr;
    for (UINT i = 0; i < count && !found; ++i) {
        IMMDevice* device = nullptr;
        IPropertyStore* properties = nullptr;
        PROPVARIANT value;
        PropVariantInit(&value);
        if (SUCCEEDED(all->Item(i, &device)) && SUCCEEDED(device->OpenPropertyStore(STGM_READ, &properties)) &&
            SUCCEEDED(properties->GetValue(kFriendlyName, &value)) && value.vt == VT_LPWSTR && name == value.pwszVal)
            found = device;
        else if (device)
            device->Release();
        PropVariantClear(&value);
        if (properties)
            properties->Release();
    }
    all->Release();
    return found;
}

bool open(IMMDeviceEnumerator* enumerator, const char* name, HANDLE event, Endpoint& endpoint)
{
    IMMDevice* device = endpointNamed(enumerator, widen(name));
    WAVEFORMATEX* format = nullptr;
    const bool ok = device &&
                    SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                               reinterpret_cast<void**>(&endpoint.client))) &&
                    SUCCEEDED(endpoint.client->GetMixFormat(&format)) &&
                    SUCCEEDED(endpoint.client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK,
                                                          0, 0, format, nullptr)) &&
                    SUCCEEDED(endpoint.client->SetEventHandle(event)) &&
                    SUCCEEDED(endpoint.client->GetBufferSize(&endpoint.bufferFrames)) &&
                    SUCCEEDED(endpoint.client->GetService(__uuidof(IAudioRenderClient),
                                                          reinterpret_cast<void**>(&endpoint.render)));
    if (ok) {
        endpoint.channels = format->nChannels;
        endpoint.rate = format->nSamplesPerSec;
        endpoint.floatSamples =
            format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT ||
            (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE &&
             reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format)->SubFormat.Data1 == WAVE_FORMAT_IEEE_FLOAT);
    }
    if (format)
        CoTaskMemFree(format);
    if (device)
        device->Release();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wasapi_two_outputs NAME1 NAME2\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IMMDeviceEnumerator* enumerator = nullptr;
    // Both set up alike; the second one's event is never waited for: it is topped up in the first one's pass.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE unused = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    Endpoint endpoints[2];
    const bool ok = SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                               __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator))) &&
                    open(enumerator, argv[1], event, endpoints[0]) && open(enumerator, argv[2], unused, endpoints[1]);
    if (!ok) {
        std::fprintf(stderr, "wasapi_two_outputs: %s or %s did not open\n", argv[1], argv[2]);
        return 1;
    }
    std::atomic<bool> quit{false};
    std::atomic<bool> burst{false};
    for (Endpoint& endpoint : endpoints) {
        endpoint.fill();
        endpoint.client->Start();
    }
    std::thread renderer([&] {
        while (!quit.load()) {
            if (WaitForSingleObject(event, 200) != WAIT_OBJECT_0)
                continue;
            const bool begin = burst.exchange(false);
            for (Endpoint& endpoint : endpoints) {
                if (begin)
                    endpoint.burstLeft = endpoint.rate / 5;
                endpoint.fill();
            }
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind('p', 0) == 0) {
            burst = true;
            std::printf("played\n");
            std::fflush(stdout);
        }
    }
    quit = true;
    renderer.join();
    for (Endpoint& endpoint : endpoints)
        endpoint.client->Stop();
    return 0;
}
