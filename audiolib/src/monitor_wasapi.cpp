// SPDX-License-Identifier: MIT
// The monitor's stream and thread. The output hands every period it renders to the feed and signals this thread, which
// writes it into the monitor's endpoint at once: both endpoints then hold the same frames about as far ahead, so the
// same sound starts on both in the same period. The two endpoints may run on clocks of their own: what the monitor
// holds beyond the output's lead is dropped (its clock runs slower), and where it runs dry the engine plays silence
// until the next period comes (its clock runs faster).
#include "monitor_wasapi.h"

#include "wasapi_common.h"

#include <audioclient.h>
#include <avrt.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <vector>

namespace qlaudio {

namespace {

constexpr size_t kFeedFrames = 16384;
// The monitor holds at most this many of the output's periods ahead (the output holds about one); more is dropped.
constexpr size_t kLeadPeriods = 2;
// The output is taken for idle when it rendered nothing for this long (a play that woke it waits as long for it).
constexpr ULONGLONG kOutputQuietMs = 500;
// As the output's own: a stream the engine takes nothing from for this long plays into nothing.
constexpr ULONGLONG kStallMs = 250;
// A failed or stalled endpoint is tried again after this long, while the output plays.
constexpr ULONGLONG kRetryMs = 4000;

} // namespace

struct WasapiMonitor::Stream {
    IAudioClient* client = nullptr;
    IAudioRenderClient* renderClient = nullptr;
    HANDLE bufferEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::string endpointId;
    UINT32 bufferFrames = 0;
    UINT32 padding = 0; // after the latest write
    UINT32 periodFrames = 0;
    unsigned channels = 0;
    bool floatSamples = false;

    ~Stream()
    {
        close();
        CloseHandle(bufferEvent);
    }
    bool running() const { return client != nullptr; }
    void close()
    {
        if (client)
            client->Stop();
        release(renderClient);
        release(client);
        endpointId.clear();
    }
};

WasapiMonitor::WasapiMonitor(FindEndpoint find)
    : m_find(std::move(find)), m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)), m_fed(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_feed(kFeedFrames)
{
}

WasapiMonitor::~WasapiMonitor()
{
    stop();
    CloseHandle(m_stop);
    CloseHandle(m_wake);
    CloseHandle(m_fed);
}

void WasapiMonitor::start(uint32_t rate, uint32_t periodFrames, uint32_t outputPeriod)
{
    stop();
    ResetEvent(m_stop);
    m_outputPeriod = outputPeriod;
    m_fedAt = GetTickCount64();
    m_thread = std::thread([this, rate, periodFrames] { run(rate, periodFrames); });
}

void WasapiMonitor::stop()
{
    if (m_thread.joinable()) {
        SetEvent(m_stop);
        m_thread.join();
    }
    m_feeding = false;
}

void WasapiMonitor::feed(const float* stereo, size_t frames)
{
    m_fedAt.store(GetTickCount64(), std::memory_order_relaxed);
    if (m_feeding.load()) {
        m_feed.write(stereo, frames);
        SetEvent(m_fed);
    } else if (m_wantsSignal.exchange(false)) {
        SetEvent(m_wake);
    }
}

void WasapiMonitor::wake()
{
    m_wokenAt.store(GetTickCount64());
    SetEvent(m_wake);
}

void WasapiMonitor::recheck(bool chosenAgain)
{
    if (chosenAgain) {
        m_failed = false;
        m_retryAt = 0;
    }
    SetEvent(m_wake);
}

void WasapiMonitor::endpointsChanged()
{
    m_retryAt = 0;
    SetEvent(m_wake);
}

bool WasapiMonitor::open(const std::string& endpointId, uint32_t rate, uint32_t periodFrames, Stream& stream)
{
    IMMDeviceEnumerator* enumerator = nullptr;
    IMMDevice* device = nullptr;
    WAVEFORMATEX* mix = nullptr;
    bool ok = SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                         __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator))) &&
              SUCCEEDED(enumerator->GetDevice(toWide(endpointId).c_str(), &device)) &&
              SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                         reinterpret_cast<void**>(&stream.client))) &&
              SUCCEEDED(stream.client->GetMixFormat(&mix));
    // The output's rate, which the engine converts where its own differs: the feed holds the output's frames.
    WAVEFORMATEXTENSIBLE converted{};
    const WAVEFORMATEX* format = mix;
    if (ok && mix->nSamplesPerSec != rate) {
        converted = floatFormatAt(*mix, rate);
        format = &converted.Format;
    }
    ok = ok && (isFloatFormat(*format) || format->wBitsPerSample == 16);
    const DWORD flags =
        AUDCLNT_STREAMFLAGS_EVENTCALLBACK |
        (format != mix ? AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY : 0);
    const REFERENCE_TIME buffer = 2 * static_cast<REFERENCE_TIME>(periodFrames ? periodFrames : 256) *
                                  kHundredNsPerSecond / format->nSamplesPerSec;
    REFERENCE_TIME enginePeriod = 0;
    ok = ok && SUCCEEDED(stream.client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, buffer, 0, format, nullptr)) &&
         SUCCEEDED(stream.client->SetEventHandle(stream.bufferEvent)) &&
         SUCCEEDED(stream.client->GetBufferSize(&stream.bufferFrames)) &&
         SUCCEEDED(stream.client->GetDevicePeriod(&enginePeriod, nullptr)) &&
         SUCCEEDED(
             stream.client->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&stream.renderClient)));
    if (ok) {
        stream.endpointId = endpointId;
        stream.channels = format->nChannels;
        stream.floatSamples = isFloatFormat(*format);
        stream.periodFrames = std::clamp(
            static_cast<UINT32>(enginePeriod * format->nSamplesPerSec / kHundredNsPerSecond), 1u, stream.bufferFrames);
    }
    if (mix)
        CoTaskMemFree(mix);
    release(device);
    release(enumerator);
    return ok;
}

// Writes what the output rendered since the last time, keeping at most kLeadPeriods ahead (the newest frames). False
// when the endpoint went away.
bool WasapiMonitor::pump(Stream& stream, std::vector<float>& stereo)
{
    UINT32 padding = 0;
    const HRESULT result = stream.client->GetCurrentPadding(&padding);
    // Invalidated: unplugged, disabled, or its format changed. Under Wine a client of an endpoint that went away
    // initialises and then answers AUDCLNT_E_NOT_INITIALIZED.
    if (FAILED(result))
        return false;
    // The engine took frames: it plays. One that keeps what it was given plays into nothing (run()).
    if (padding < stream.padding) {
        m_takenAt = GetTickCount64();
        m_failed = false;
    } else if (padding == 0) {
        m_takenAt = GetTickCount64(); // nothing held, nothing to take
    }
    const size_t lead = kLeadPeriods * std::max<size_t>(m_outputPeriod, stream.periodFrames);
    const size_t room = std::min<size_t>(stream.bufferFrames, lead) - std::min<size_t>(padding, lead);
    m_feed.read(nullptr, 0, 0, room); // the older frames beyond the lead go
    const UINT32 frames = static_cast<UINT32>(std::min(m_feed.queued(), room));
    BYTE* data = nullptr;
    if (frames > 0 && SUCCEEDED(stream.renderClient->GetBuffer(frames, &data))) {
        stereo.resize(2 * static_cast<size_t>(frames));
        m_feed.read(stereo.data(), frames, 0, room);
        writeMixFormat(stereo.data(), frames, stream.channels, stream.floatSamples, data);
        stream.renderClient->ReleaseBuffer(frames, 0);
        padding += frames;
    }
    stream.padding = padding;
    return true;
}

void WasapiMonitor::run(uint32_t rate, uint32_t periodFrames)
{
    joinApartment();
    DWORD taskIndex = 0;
    HANDLE task = AvSetMmThreadCharacteristicsW(L"Pro Audio", &taskIndex);
    Stream stream;
    std::vector<float> stereo;
    const auto letGo = [&](bool failed) {
        m_feeding = false;
        stream.close();
        if (failed) {
            m_failed = true;
            m_retryAt = GetTickCount64() + kRetryMs;
        }
    };
    bool look = true; // the choice, the endpoints or the output changed: where to play is looked at again
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const bool outputRuns = now - m_fedAt.load() < kOutputQuietMs || now - m_wokenAt.load() < kOutputQuietMs;
        std::string target;
        if (look)
            target = m_find();
        if (stream.running() && (!outputRuns || (look && target != stream.endpointId)))
            letGo(false);
        else if (stream.running() && stream.padding > 0 && now - m_takenAt > kStallMs)
            letGo(true); // playing into nothing, or gone: tried again later, never another endpoint in its place
        if (!stream.running() && outputRuns && look && !target.empty() && now >= m_retryAt) {
            m_feed.clear(); // what the output rendered while nothing read it is old
            m_cutAt = 0;
            m_feeding = true;
            m_takenAt = now;
            if (open(target, rate, periodFrames, stream)) {
                pump(stream, stereo);
                if (FAILED(stream.client->Start()))
                    stream.close();
            }
            if (!stream.running())
                letGo(true);
        }

        const HANDLE waits[4] = {m_stop, m_wake, m_fed, stream.bufferEvent};
        DWORD woken = 0;
        if (stream.running()) {
            woken = WaitForMultipleObjects(4, waits, FALSE, static_cast<DWORD>(kStallMs));
        } else if (outputRuns) {
            // The output plays and the monitor does not: its next try, or a look whether it came back.
            const ULONGLONG later = GetTickCount64();
            woken = WaitForMultipleObjects(2, waits, FALSE,
                                           static_cast<DWORD>(later < m_retryAt ? m_retryAt - later : kRetryMs));
        } else {
            // Idle with the output: the next play, or the output running again, wakes this thread.
            m_wantsSignal = true;
            woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            m_wantsSignal = false;
        }
        if (woken == WAIT_OBJECT_0)
            break;
        look = woken != WAIT_OBJECT_0 + 2 && woken != WAIT_OBJECT_0 + 3;
        if (!look && stream.running()) {
            if (const uint64_t cut = m_cutAt.exchange(0)) {
                // As the output: what the stream holds queued goes, and the new sound comes first.
                stream.client->Stop();
                stream.client->Reset();
                stream.padding = 0;
                m_feed.dropUntil(cut - 1);
                m_takenAt = GetTickCount64();
                pump(stream, stereo);
                stream.client->Start();
            }
            if (!pump(stream, stereo)) {
                letGo(true);
                look = true;
            }
        }
    }
    letGo(false);
    if (task)
        AvRevertMmThreadCharacteristics(task);
}

} // namespace qlaudio
