// SPDX-License-Identifier: MIT
// The real microphone passed through on Windows: WASAPI capture in shared mode, event driven.
//
// Threads: the output's backend thread calls apply/outputOpened/outputClosed/sources; the capture thread owns the
// capture stream and only writes into the feed; the render thread only reads from it; the notification callbacks come
// on a thread of the system's and only set an event.
#include "capture_wasapi.h"

#include "endpoint_watch.h"
#include "wasapi_common.h"

#include <mmdeviceapi.h>

#include <algorithm>

namespace qlaudio {

namespace {

constexpr REFERENCE_TIME kCaptureBuffer = 200000; // 20 ms in 100 ns units: room for two of the engine's periods
// One second of stereo voice at most between the capture and the render thread; far more than is ever queued.
constexpr size_t kFeedFrames = 192000;
constexpr size_t kScratchFrames = 4096;
// A capture stream that hands over nothing for this long captures nothing (under Wine a source that went away may leave
// the stream open and silent): it is opened afresh, and while its endpoint is away looked for again this often. Long
// enough that a render stream restarted for a play, which holds Wine's driver up a moment, does not cut the voice.
constexpr DWORD kSilentMs = 2000;
constexpr DWORD kRetryMs = 1000;
// How long after a capture stream opened the output's stall check still waits for Wine's driver to catch up.
constexpr ULONGLONG kOpeningMs = 750;
constexpr ULONGLONG kOpeningForGood = ~ULONGLONG{0} / 2;

IMMDeviceEnumerator* makeEnumerator()
{
    joinApartment();
    IMMDeviceEnumerator* enumerator = nullptr;
    CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                     reinterpret_cast<void**>(&enumerator));
    return enumerator;
}

// The active capture endpoint of that friendly name, or the default one for an empty name; nullptr when none is.
IMMDevice* findEndpoint(IMMDeviceEnumerator* enumerator, const std::string& name)
{
    IMMDevice* found = nullptr;
    if (name.empty()) {
        enumerator->GetDefaultAudioEndpoint(eCapture, eConsole, &found);
        return found;
    }
    IMMDeviceCollection* collection = nullptr;
    UINT count = 0;
    if (SUCCEEDED(enumerator->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, &collection)) &&
        SUCCEEDED(collection->GetCount(&count))) {
        for (UINT i = 0; i < count && !found; ++i) {
            IMMDevice* device = nullptr;
            if (SUCCEEDED(collection->Item(i, &device)) && friendlyName(device) == name)
                found = device;
            else
                release(device);
        }
    }
    release(collection);
    return found;
}

// One capture stream: stereo float at the output's rate, converted by the engine from whatever the endpoint captures.
struct CaptureStream {
    IAudioClient* client = nullptr;
    IAudioCaptureClient* captureClient = nullptr;
    HANDLE bufferEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    UINT32 periodFrames = 0;

    ~CaptureStream()
    {
        close();
        CloseHandle(bufferEvent);
    }

    bool open(IMMDevice* device, uint32_t rate)
    {
        WAVEFORMATEXTENSIBLE format{};
        format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        format.Format.nChannels = 2;
        format.Format.nSamplesPerSec = rate;
        format.Format.wBitsPerSample = 32;
        format.Format.nBlockAlign = 8;
        format.Format.nAvgBytesPerSec = rate * 8;
        format.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
        format.Samples.wValidBitsPerSample = 32;
        format.dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
        format.SubFormat = kFloatSubFormat;
        REFERENCE_TIME period = 0;
        const DWORD flags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM |
                            AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
        const bool ok =
            SUCCEEDED(
                device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client))) &&
            SUCCEEDED(
                client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, kCaptureBuffer, 0, &format.Format, nullptr)) &&
            SUCCEEDED(client->SetEventHandle(bufferEvent)) && SUCCEEDED(client->GetDevicePeriod(&period, nullptr)) &&
            SUCCEEDED(client->GetService(__uuidof(IAudioCaptureClient), reinterpret_cast<void**>(&captureClient))) &&
            SUCCEEDED(client->Start());
        periodFrames = static_cast<UINT32>(period * rate / kHundredNsPerSecond);
        if (!ok)
            close();
        return ok;
    }

    void close()
    {
        if (client)
            client->Stop();
        release(captureClient);
        release(client);
    }

    // Moves every packet the engine holds into the feed; false when the endpoint went away.
    bool drain(MonitorFeed& feed, bool& took)
    {
        UINT32 packet = 0;
        HRESULT result = captureClient->GetNextPacketSize(&packet);
        while (SUCCEEDED(result) && packet > 0) {
            BYTE* data = nullptr;
            UINT32 frames = 0;
            DWORD flags = 0;
            result = captureClient->GetBuffer(&data, &frames, &flags, nullptr, nullptr);
            if (FAILED(result))
                break;
            if (flags & AUDCLNT_BUFFERFLAGS_SILENT) {
                static const float kSilence[2 * 1024] = {};
                for (UINT32 done = 0; done < frames; done += 1024)
                    feed.write(kSilence, std::min<UINT32>(1024, frames - done));
            } else {
                feed.write(reinterpret_cast<const float*>(data), frames);
            }
            captureClient->ReleaseBuffer(frames);
            took = took || frames > 0;
            result = captureClient->GetNextPacketSize(&packet);
        }
        return result != AUDCLNT_E_DEVICE_INVALIDATED && result != AUDCLNT_E_SERVICE_NOT_RUNNING;
    }
};

} // namespace

VoicePassthrough::VoicePassthrough()
    : m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_changed(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_voice(kFeedFrames), m_voiceScratch(2 * kScratchFrames)
{
    // Nothing is passed through until the program asks for it: a program that never does (an older board, a tool)
    // records nothing and keeps its output idle.
    m_settings.passthrough = false;
}

VoicePassthrough::~VoicePassthrough()
{
    outputClosed();
    CloseHandle(m_stop);
    CloseHandle(m_changed);
}

void VoicePassthrough::apply(const MicSettings& settings)
{
    std::lock_guard lock(m_mutex);
    m_settings = settings;
    m_voiceLevel = settings.voiceLevel;
    m_effectsLevel = settings.effectsLevel;
    update();
}

void VoicePassthrough::outputOpened(uint32_t rate)
{
    std::lock_guard lock(m_mutex);
    m_rate = rate;
    update();
}

void VoicePassthrough::outputClosed()
{
    std::lock_guard lock(m_mutex);
    m_rate = 0;
    update();
}

void VoicePassthrough::update()
{
    // The mute stops the capture itself: a muted microphone is not listened to at all, and costs nothing.
    const bool wanted = m_rate != 0 && m_settings.passthrough && !m_settings.muted;
    if (m_running && (!wanted || m_capturing != m_settings.source)) {
        SetEvent(m_stop);
        m_thread.join();
        m_running = false;
    }
    m_flowing = wanted;
    if (!wanted || m_running)
        return;
    ResetEvent(m_stop);
    m_capturing = m_settings.source;
    m_thread = std::thread([this, picked = m_capturing, rate = m_rate] { captureLoop(picked, rate); });
    m_running = true;
}

void VoicePassthrough::captureLoop(const std::string& picked, uint32_t rate)
{
    IMMDeviceEnumerator* enumerator = makeEnumerator();
    if (!enumerator)
        return;
    auto* watch = new EndpointWatch(eCapture, [changed = m_changed] { SetEvent(changed); });
    enumerator->RegisterEndpointNotificationCallback(watch);
    CaptureStream stream;
    bool stopping = false;
    while (!stopping) {
        m_openingUntilMs = kOpeningForGood;
        IMMDevice* device = findEndpoint(enumerator, picked);
        const bool opened = device && stream.open(device, rate);
        release(device);
        m_openingUntilMs = GetTickCount64() + kOpeningMs;
        if (!opened) {
            // Away (or refusing): looked for again when the system tells of a change, or after a while.
            const HANDLE waits[2] = {m_stop, m_changed};
            stopping = WaitForMultipleObjects(2, waits, FALSE, kRetryMs) == WAIT_OBJECT_0;
            continue;
        }
        m_cushion = stream.periodFrames;
        for (;;) {
            const HANDLE waits[3] = {m_stop, m_changed, stream.bufferEvent};
            const DWORD woken = WaitForMultipleObjects(3, waits, FALSE, kSilentMs);
            if (woken == WAIT_OBJECT_0) {
                stopping = true;
                break;
            }
            // Endpoints changed (the default may be another now), or nothing came for a while: opened afresh.
            if (woken != WAIT_OBJECT_0 + 2)
                break;
            bool took = false;
            if (!stream.drain(m_voice, took))
                break;
        }
        stream.close();
    }
    enumerator->UnregisterEndpointNotificationCallback(watch);
    watch->Release();
    release(enumerator);
}

bool VoicePassthrough::openingCapture() const { return GetTickCount64() < m_openingUntilMs.load(); }

void VoicePassthrough::mixInto(float* cable, const float* effects, size_t frames)
{
    const float voiceLevel = m_voiceLevel.load();
    const float effectsLevel = m_effectsLevel.load();
    const size_t cushion = m_cushion.load();
    for (size_t done = 0; done < frames;) {
        const size_t chunk = std::min(frames - done, kScratchFrames);
        // Queued beyond a cushion and this read, the voice would lag more and more: the oldest is dropped.
        m_voice.read(m_voiceScratch.data(), chunk, cushion, cushion + chunk);
        for (size_t i = 0; i < 2 * chunk; ++i) {
            const size_t at = 2 * done + i;
            cable[at] = std::clamp(effects[at] * effectsLevel + m_voiceScratch[i] * voiceLevel, -1.0f, 1.0f);
        }
        done += chunk;
    }
}

std::vector<RealSource> VoicePassthrough::sources()
{
    std::vector<RealSource> list;
    IMMDeviceEnumerator* enumerator = makeEnumerator();
    IMMDeviceCollection* collection = nullptr;
    UINT count = 0;
    if (enumerator && SUCCEEDED(enumerator->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, &collection)) &&
        SUCCEEDED(collection->GetCount(&count))) {
        for (UINT i = 0; i < count; ++i) {
            IMMDevice* device = nullptr;
            if (FAILED(collection->Item(i, &device)))
                continue;
            const std::string name = friendlyName(device);
            if (!name.empty())
                list.push_back({name, name, 0});
            release(device);
        }
    }
    release(collection);
    release(enumerator);
    return list;
}

} // namespace qlaudio
