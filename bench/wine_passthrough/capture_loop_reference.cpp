// SPDX-License-Identifier: MIT
// The reference for wine_passthrough: the least a WASAPI program does to pass the microphone through to an output.
// The default capture endpoint and the render endpoint of the name given, both in shared mode at the engine's default
// period, event driven, on one thread; what is captured is queued and written into the render buffer, which is kept one
// engine period ahead and fed with at most two periods of what was captured (as the board does, so that a voice is not
// held up behind a full buffer or a backlog), silence where nothing is queued. No audio library, no levels, no mixing.
//
//   capture_loop_reference "Headset (USB) [2]"   prints "ready" once both streams run; runs until killed.
#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>

namespace {

constexpr PROPERTYKEY kFriendlyName = {{0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}},
                                       14};
constexpr GUID kFloatSubFormat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

IMMDevice* renderEndpoint(IMMDeviceEnumerator* enumerator, const std::wstring& name)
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

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: capture_loop_reference OUTPUT_NAME\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IMMDeviceEnumerator* enumerator = nullptr;
    IMMDevice* speaker = nullptr;
    IMMDevice* microphone = nullptr;
    IAudioClient* out = nullptr;
    IAudioClient* in = nullptr;
    IAudioRenderClient* render = nullptr;
    IAudioCaptureClient* capture = nullptr;
    WAVEFORMATEXTENSIBLE format{};
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = 2;
    format.Format.nSamplesPerSec = 48000;
    format.Format.wBitsPerSample = 32;
    format.Format.nBlockAlign = 8;
    format.Format.nAvgBytesPerSec = 48000 * 8;
    format.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    format.Samples.wValidBitsPerSample = 32;
    format.dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
    format.SubFormat = kFloatSubFormat;
    constexpr DWORD kFlags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM;
    HANDLE events[2] = {CreateEventW(nullptr, FALSE, FALSE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    UINT32 bufferFrames = 0;
    REFERENCE_TIME period = 0;
    const bool ok =
        SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                   reinterpret_cast<void**>(&enumerator))) &&
        (speaker = renderEndpoint(enumerator, argv[1])) != nullptr &&
        SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eCapture, eConsole, &microphone)) &&
        SUCCEEDED(speaker->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&out))) &&
        SUCCEEDED(microphone->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&in))) &&
        SUCCEEDED(out->Initialize(AUDCLNT_SHAREMODE_SHARED, kFlags, 0, 0, &format.Format, nullptr)) &&
        SUCCEEDED(in->Initialize(AUDCLNT_SHAREMODE_SHARED, kFlags, 0, 0, &format.Format, nullptr)) &&
        SUCCEEDED(out->SetEventHandle(events[0])) && SUCCEEDED(in->SetEventHandle(events[1])) &&
        SUCCEEDED(out->GetBufferSize(&bufferFrames)) && SUCCEEDED(out->GetDevicePeriod(&period, nullptr)) &&
        SUCCEEDED(out->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&render))) &&
        SUCCEEDED(in->GetService(__uuidof(IAudioCaptureClient), reinterpret_cast<void**>(&capture))) &&
        SUCCEEDED(in->Start()) && SUCCEEDED(out->Start());
    if (!ok) {
        std::fprintf(stderr, "capture_loop_reference: the endpoints did not open\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const UINT32 ahead = std::min<UINT32>(bufferFrames, static_cast<UINT32>(period * 48000 / 10000000));
    std::deque<float> queued;
    for (;;) {
        WaitForMultipleObjects(2, events, FALSE, INFINITE);
        UINT32 packet = 0;
        while (SUCCEEDED(capture->GetNextPacketSize(&packet)) && packet > 0) {
            BYTE* data = nullptr;
            UINT32 frames = 0;
            DWORD flags = 0;
            if (FAILED(capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr)))
                break;
            const auto* samples = reinterpret_cast<const float*>(data);
            for (UINT32 i = 0; i < 2 * frames; ++i)
                queued.push_back(flags & AUDCLNT_BUFFERFLAGS_SILENT ? 0.0f : samples[i]);
            capture->ReleaseBuffer(frames);
        }
        // No more than a period queued beyond what the next write takes: a backlog left by the start would delay
        // every word after it.
        while (queued.size() > 4 * static_cast<size_t>(ahead))
            queued.pop_front();
        UINT32 padding = 0;
        BYTE* data = nullptr;
        if (FAILED(out->GetCurrentPadding(&padding)) || padding >= ahead)
            continue;
        const UINT32 room = ahead - padding;
        if (FAILED(render->GetBuffer(room, &data)))
            continue;
        auto* samples = reinterpret_cast<float*>(data);
        for (UINT32 i = 0; i < 2 * room; ++i) {
            samples[i] = queued.empty() ? 0.0f : queued.front();
            if (!queued.empty())
                queued.pop_front();
        }
        render->ReleaseBuffer(room, 0);
    }
}
