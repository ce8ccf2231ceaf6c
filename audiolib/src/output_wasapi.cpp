// SPDX-License-Identifier: MIT
// The Windows output: WASAPI in shared mode, event driven, at the engine's smallest period where it offers one.
//
// The outputs are known by their endpoint IDs (endpoint_list.h keeps their numbers); an IMMNotificationClient marks the
// list stale whenever an endpoint comes, goes or the default changes, and whoever reads the list next enumerates
// afresh. One device thread per open output owns the WASAPI stream: it plays the picked endpoint while it is there and
// the default meanwhile (reopening on AUDCLNT_E_DEVICE_INVALIDATED, and going back to the pick when it returns), and
// releases the stream after a few seconds in which nothing played, so that an idle board wakes neither itself, the
// audio engine nor (on Windows) keeps the machine from sleeping; the next play opens it again. (A stream only stopped
// would start again sooner, but under Wine it keeps its driver's timer running: 2-3 % of a core while idle.)
//
// Threads: the library's backend thread calls the Output methods; the device thread runs the stream; the notification
// callbacks come on a thread of the system's and only set a flag and an event (they must not block, nor call back into
// the endpoint objects there); wake() comes from any caller.
#include "capture_wasapi.h"
#include "endpoint_list.h"
#include "endpoint_watch.h"
#include "monitor_wasapi.h"
#include "output.h"
#include "wasapi_common.h"

#include <windows.h>

#include <audioclient.h>
#include <avrt.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace qlaudio {

namespace {

// How long the stream keeps running after the last sound ended, as on Linux.
constexpr uint32_t kIdleSeconds = 3;
// A started stream the engine takes nothing from for this long plays into nothing (under Wine an endpoint that went
// away still opens, and is never told gone): the default takes over, and the endpoint is tried again after a while.
constexpr ULONGLONG kStallMs = 250;
constexpr ULONGLONG kStalledRetryMs = 4000;

std::string idOf(IMMDevice* device)
{
    LPWSTR id = nullptr;
    if (!device || FAILED(device->GetId(&id)))
        return {};
    std::string utf8 = toUtf8(id);
    CoTaskMemFree(id);
    return utf8;
}

// One WASAPI stream on one endpoint, owned by the device thread.
struct Stream {
    IAudioClient* client = nullptr;
    IAudioRenderClient* renderClient = nullptr;
    HANDLE bufferEvent = nullptr;
    std::string endpointId;
    UINT32 bufferFrames = 0;
    UINT32 periodFrames = 0;
    UINT32 rate = 0;
    unsigned channels = 0;
    bool floatSamples = false;
    bool onPick = false;  // on the picked endpoint (or following the default): where a passed-through voice may go
    bool started = false; // stopped for a moment while a play lets go of what the stream held queued

    bool open() const { return client != nullptr; }
    bool running() const { return started; }

    void stop()
    {
        if (client)
            client->Stop();
        started = false;
    }

    void close()
    {
        stop();
        release(renderClient);
        release(client);
        if (bufferEvent)
            CloseHandle(bufferEvent);
        bufferEvent = nullptr;
        endpointId.clear();
    }
};

class WasapiOutput final : public Output {
public:
    WasapiOutput()
        : m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          m_changed(CreateEventW(nullptr, FALSE, FALSE, nullptr)), m_monitor([this] { return monitorEndpoint(); })
    {
    }

    int deviceCount() override
    {
        refreshEndpoints();
        std::lock_guard lock(m_listMutex);
        return m_endpoints.count();
    }

    bool present(int index) override
    {
        std::lock_guard lock(m_listMutex);
        const EndpointList::Entry* entry = m_endpoints.at(index);
        return entry && entry->present;
    }

    std::string deviceName(int index) override
    {
        std::lock_guard lock(m_listMutex);
        const EndpointList::Entry* entry = m_endpoints.at(index);
        return entry ? entry->name : std::string();
    }

    std::string deviceId(int index) override
    {
        std::lock_guard lock(m_listMutex);
        const EndpointList::Entry* entry = m_endpoints.at(index);
        return entry ? entry->id : std::string();
    }

    bool isDefault(int index) override
    {
        std::lock_guard lock(m_listMutex);
        return m_endpoints.isDefault(index);
    }

    std::string driverName() override { return "wasapi"; }

    // The picked endpoint is found by the ID its number was given to; while it is away the stream plays on the
    // default. index -1 follows the default.
    bool open(int index, uint32_t /*rate*/, uint32_t periodFrames, RenderFn render, void* user) override
    {
        close();
        refreshEndpoints();
        std::string picked;
        {
            std::lock_guard lock(m_listMutex);
            if (index >= 0) {
                // One that is away meanwhile plays on the default until it returns.
                const EndpointList::Entry* entry = m_endpoints.at(index);
                if (!entry)
                    return false;
                picked = entry->id;
            }
            m_pickedId = picked;
        }
        m_lost = false;
        ResetEvent(m_stop);
        std::promise<bool> started;
        auto ready = started.get_future();
        m_thread = std::thread([this, picked, periodFrames, render, user, &started] {
            deviceLoop(picked, periodFrames, render, user, started);
        });
        if (ready.get()) {
            m_monitor.start(m_rate, periodFrames, m_period);
            m_voice.outputOpened(m_rate);
            return true;
        }
        close();
        return false;
    }

    void close() override
    {
        m_voice.outputClosed();
        m_monitor.stop();
        if (m_thread.joinable()) {
            SetEvent(m_stop);
            m_thread.join();
        }
        m_period = 0;
    }

    bool lost() override { return m_lost.load(); }
    void restart() override {}
    uint32_t periodFrames() const override { return m_period; }
    uint32_t rate() const override { return m_rate; }

    void wake() override
    {
        SetEvent(m_wake);
        m_monitor.wake();
    }

    void setMonitor(const std::string& name, const std::string& id) override
    {
        {
            std::lock_guard lock(m_listMutex);
            m_monitorName = name;
            m_monitorId = id;
        }
        m_monitor.recheck(true);
    }

    MonitorState monitorState() override
    {
        bool onOutput = false;
        const std::string target = monitorEndpoint(&onOutput);
        {
            std::lock_guard lock(m_listMutex);
            if (m_monitorName.empty() && m_monitorId.empty())
                return MonitorState::None;
        }
        if (onOutput)
            return MonitorState::Playing; // the effects play there already
        return !target.empty() && m_monitor.healthy() ? MonitorState::Playing : MonitorState::Missing;
    }

    void refreshMonitor() override { m_monitor.recheck(false); }

    // The real microphone passed through into this output (the chat's cable), never into the monitor.
    bool carriesMicrophone() override { return true; }
    void setMicrophone(const MicSettings& settings) override
    {
        const bool flowed = m_voice.flowing();
        m_voice.apply(settings);
        if (!flowed && m_voice.flowing()) // an idle output runs again: the voice must reach the cable
            wake();
    }
    std::vector<RealSource> realSources() override { return m_voice.sources(); }

private:
    // Any thread that reads the list: enumerates afresh when the system told of a change since the last time.
    void refreshEndpoints()
    {
        joinApartment();
        std::lock_guard lock(m_listMutex);
        if (!m_enumerator) {
            if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                        __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&m_enumerator))))
                return;
            m_stale = true;
        }
        if (!m_stale.exchange(false))
            return;
        std::string defaultId;
        IMMDevice* defaultDevice = nullptr;
        if (SUCCEEDED(m_enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &defaultDevice)))
            defaultId = idOf(defaultDevice);
        release(defaultDevice);
        std::vector<EndpointInfo> active;
        IMMDeviceCollection* collection = nullptr;
        UINT count = 0;
        if (SUCCEEDED(m_enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &collection)) &&
            SUCCEEDED(collection->GetCount(&count))) {
            for (UINT i = 0; i < count; ++i) {
                IMMDevice* device = nullptr;
                if (FAILED(collection->Item(i, &device)))
                    continue;
                active.push_back({idOf(device), friendlyName(device)});
                release(device);
            }
        }
        release(collection);
        // Under Wine the default is an endpoint of Wine's own, "PulseAudio", that follows the server's default; the
        // server's outputs follow under their own names, in an order of Wine's.
        m_endpoints.update(active, defaultId);
    }

    // Any thread. The endpoint the monitor plays on now: the one with the chosen ID, else the one listed under the
    // chosen name, while it is there and is not where the output plays (onOutput then tells so).
    std::string monitorEndpoint(bool* onOutput = nullptr)
    {
        refreshEndpoints();
        std::lock_guard lock(m_listMutex);
        const EndpointList::Entry* chosen = nullptr;
        for (int i = 0; i < m_endpoints.count() && !chosen && !m_monitorId.empty(); ++i) {
            if (m_endpoints.at(i)->id == m_monitorId)
                chosen = m_endpoints.at(i);
        }
        for (int i = 0; i < m_endpoints.count() && !chosen && !m_monitorName.empty(); ++i) {
            if (m_endpoints.at(i)->present && m_endpoints.at(i)->name == m_monitorName)
                chosen = m_endpoints.at(i);
        }
        if (!chosen || !chosen->present)
            return {};
        if (chosen->id == endpointToPlayOn(m_endpoints, m_pickedId)) {
            if (onOutput)
                *onOutput = true;
            return {};
        }
        return chosen->id;
    }

    // Device thread, once the open has returned: registering takes Wine a while, which the first open need not wait
    // for.
    void watchEndpoints()
    {
        std::lock_guard lock(m_listMutex);
        if (m_watch || !m_enumerator)
            return;
        // Marks the list stale and signals the device threads.
        m_watch = new EndpointWatch(eRender, [this] {
            m_stale.store(true);
            SetEvent(m_changed);
            m_monitor.endpointsChanged();
        });
        m_enumerator->RegisterEndpointNotificationCallback(m_watch);
        m_stale = true; // what changed before the watch began
    }

    // Device thread.
    std::string endpointFor(const std::string& picked)
    {
        refreshEndpoints();
        const bool stalled = !m_stalledId.empty() && GetTickCount64() < m_stalledUntil;
        std::lock_guard lock(m_listMutex);
        const std::string target = endpointToPlayOn(m_endpoints, picked);
        return stalled && target == m_stalledId && picked == target ? endpointToPlayOn(m_endpoints, {}) : target;
    }

    // Device thread. Opens a stream on the endpoint; rate 0 takes the engine's own, another asks the engine to convert
    // (a fallback endpoint may mix at another rate than the streams were made for).
    bool openStream(const std::string& endpointId, uint32_t rate, uint32_t periodFrames, Stream& stream)
    {
        if (endpointId.empty())
            return false;
        IMMDevice* device = nullptr;
        WAVEFORMATEX* mix = nullptr;
        bool ok = false;
        {
            std::lock_guard lock(m_listMutex);
            ok = m_enumerator && SUCCEEDED(m_enumerator->GetDevice(toWide(endpointId).c_str(), &device));
        }
        ok = ok && SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                              reinterpret_cast<void**>(&stream.client)));
        ok = ok && SUCCEEDED(stream.client->GetMixFormat(&mix));
        WAVEFORMATEXTENSIBLE converted{};
        const WAVEFORMATEX* format = mix;
        if (ok && rate != 0 && rate != mix->nSamplesPerSec) {
            converted = floatFormatAt(*mix, rate);
            format = &converted.Format;
        }
        ok = ok && (isFloatFormat(*format) || format->wBitsPerSample == 16);
        stream.bufferEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        ok = ok && initialize(device, format, format != mix, periodFrames, stream);
        ok = ok && SUCCEEDED(stream.client->SetEventHandle(stream.bufferEvent)) &&
             SUCCEEDED(stream.client->GetBufferSize(&stream.bufferFrames)) &&
             SUCCEEDED(stream.client->GetService(__uuidof(IAudioRenderClient),
                                                 reinterpret_cast<void**>(&stream.renderClient)));
        if (ok) {
            stream.endpointId = endpointId;
            stream.rate = format->nSamplesPerSec;
            stream.channels = format->nChannels;
            stream.floatSamples = isFloatFormat(*format);
            stream.periodFrames = std::min(stream.periodFrames, stream.bufferFrames);
        } else {
            stream.close();
        }
        if (mix)
            CoTaskMemFree(mix);
        release(device);
        return ok;
    }

    // The engine's smallest period through IAudioClient3 where it offers one (Windows 10 and later), else a buffer of
    // two of our periods as before; Wine 8 offers only its fixed period.
    static bool initialize(IMMDevice* device, const WAVEFORMATEX* format, bool converted, uint32_t periodFrames,
                           Stream& stream)
    {
        IAudioClient3* client3 = nullptr;
        if (!converted &&
            SUCCEEDED(stream.client->QueryInterface(__uuidof(IAudioClient3), reinterpret_cast<void**>(&client3)))) {
            UINT32 defaultPeriod = 0, fundamental = 0, minPeriod = 0, maxPeriod = 0;
            const bool shared = SUCCEEDED(client3->GetSharedModeEnginePeriod(format, &defaultPeriod, &fundamental,
                                                                             &minPeriod, &maxPeriod)) &&
                                minPeriod > 0 &&
                                SUCCEEDED(client3->InitializeSharedAudioStream(AUDCLNT_STREAMFLAGS_EVENTCALLBACK,
                                                                               minPeriod, format, nullptr));
            release(client3);
            if (shared) {
                stream.periodFrames = minPeriod;
                return true;
            }
            // A client whose Initialize failed is not initialised again: a fresh one takes the older path.
            release(stream.client);
            if (FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                        reinterpret_cast<void**>(&stream.client))))
                return false;
        }
        const REFERENCE_TIME wanted = 2 * static_cast<REFERENCE_TIME>(periodFrames ? periodFrames : 256) *
                                      kHundredNsPerSecond / format->nSamplesPerSec;
        const DWORD flags =
            AUDCLNT_STREAMFLAGS_EVENTCALLBACK |
            (converted ? AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY : 0);
        if (FAILED(stream.client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, wanted, 0, format, nullptr)))
            return false;
        REFERENCE_TIME enginePeriod = 0;
        stream.client->GetDevicePeriod(&enginePeriod, nullptr);
        stream.periodFrames = static_cast<UINT32>(enginePeriod * format->nSamplesPerSec / kHundredNsPerSecond);
        return true;
    }

    // Device thread. Hands the engine what it lacks to hold about one period ahead (no more, so that a play is heard
    // after at most that), rendered now. False when the endpoint went away.
    bool fill(Stream& stream, RenderFn render, void* user, std::vector<float>& stereo, uint64_t& quietFrames)
    {
        UINT32 padding = 0;
        HRESULT result = stream.client->GetCurrentPadding(&padding);
        const UINT32 ahead = std::min(stream.bufferFrames, std::max<UINT32>(stream.periodFrames, 1));
        const UINT32 frames = SUCCEEDED(result) && padding < ahead ? ahead - padding : 0;
        BYTE* data = nullptr;
        if (SUCCEEDED(result) && frames > 0)
            result = stream.renderClient->GetBuffer(frames, &data);
        if (result == AUDCLNT_E_DEVICE_INVALIDATED)
            return false;
        if (FAILED(result) || frames == 0)
            return true;
        stereo.resize(2 * static_cast<size_t>(frames));
        // While the voice is passed through, the picked output is the cable: the effects at their own level, apart from
        // the window's volume, with the voice; and it keeps running while nothing plays, for the voice. Never the voice
        // on the default meanwhile (the speakers, or the chat's own microphone would hear it back).
        const bool voiceFlows = m_voice.flowing();
        const bool voice = voiceFlows && stream.onPick;
        if (voice)
            m_cable.resize(2 * static_cast<size_t>(frames));
        const bool playing = render(user, stereo.data(), voice ? m_cable.data() : nullptr, frames);
        if (voice)
            m_voice.mixInto(m_cable.data(), m_cable.data(), frames);
        m_monitor.feed(stereo.data(), frames); // the effects as heard, never the voice
        writeMixFormat(voice ? m_cable.data() : stereo.data(), frames, stream.channels, stream.floatSamples, data);
        stream.renderClient->ReleaseBuffer(frames, 0);
        quietFrames = playing || voiceFlows ? 0 : quietFrames + frames;
        m_lastTaken = GetTickCount64();
        return true;
    }

    // Device thread: a stream on the endpoint to play on now, the first period rendered before it starts (a play that
    // woke it is in that period). False when no endpoint opens.
    bool startStream(const std::string& picked, uint32_t periodFrames, RenderFn render, void* user, Stream& stream,
                     std::vector<float>& stereo, uint64_t& quietFrames)
    {
        const std::string target = endpointFor(picked);
        if (!openStream(target, m_rate, periodFrames, stream)) {
            // The endpoint the list named may have gone in between: the list is read afresh at the next change.
            const std::string fallback = endpointFor({});
            if (fallback == target || !openStream(fallback, m_rate, periodFrames, stream))
                return false;
        }
        stream.onPick = picked.empty() || stream.endpointId == picked;
        return resumeStream(stream, render, user, stereo, quietFrames);
    }

    // Device thread: starts a made stream, the first period rendered before (a play that woke it is in that period).
    // A stream stopped for a play is emptied first: what it held queued is not heard.
    bool resumeStream(Stream& stream, RenderFn render, void* user, std::vector<float>& stereo, uint64_t& quietFrames)
    {
        quietFrames = 0;
        m_lastTaken = GetTickCount64();
        m_monitor.restarted();
        if (FAILED(stream.client->Reset()) || !fill(stream, render, user, stereo, quietFrames) ||
            FAILED(stream.client->Start())) {
            stream.close();
            return false;
        }
        stream.started = true;
        ResetEvent(m_wake); // a wake that came meanwhile is played by this stream
        return true;
    }

    void deviceLoop(const std::string& picked, uint32_t periodFrames, RenderFn render, void* user,
                    std::promise<bool>& started)
    {
        joinApartment();
        Stream stream;
        std::vector<float> stereo;
        uint64_t quietFrames = 0;
        m_rate = 0; // the first stream mixes at its engine's rate; later ones are converted to it
        const std::string first = endpointFor(picked);
        bool ok = openStream(first, 0, periodFrames, stream);
        stream.onPick = picked.empty() || first == picked;
        if (ok) {
            m_rate = stream.rate;
            m_period = stream.periodFrames;
            m_lastTaken = GetTickCount64();
            ok = SUCCEEDED(stream.client->Start());
            stream.started = ok;
        }
        started.set_value(ok);
        if (!ok) {
            stream.close();
            return;
        }
        watchEndpoints();

        DWORD taskIndex = 0;
        HANDLE task = AvSetMmThreadCharacteristicsW(L"Pro Audio", &taskIndex);
        for (;;) {
            const HANDLE waits[4] = {m_stop, m_changed, m_wake, stream.bufferEvent};
            const DWORD woken =
                WaitForMultipleObjects(stream.running() ? 4 : 3, waits, FALSE, stream.running() ? kStallMs : INFINITE);
            if (woken == WAIT_OBJECT_0)
                break;
            if (m_voice.openingCapture()) // under Wine that holds up this stream a while: not an endpoint gone
                m_lastTaken = GetTickCount64();
            if (stream.running() && GetTickCount64() - m_lastTaken > kStallMs) {
                // Playing into nothing: the default at once; this endpoint again once a while has passed, or when the
                // system tells of a change.
                m_stalledId = stream.endpointId;
                m_stalledUntil = GetTickCount64() + kStalledRetryMs;
                stream.close();
                startStream(picked, periodFrames, render, user, stream, stereo, quietFrames);
                continue;
            }
            if (woken == WAIT_OBJECT_0 + 2) {
                // A play. A running stream lets go of what it holds queued, so the new sound goes first: a play cuts
                // the last sound off anyway, and under Wine a running stream lags one started afresh by a period or
                // two. An idle one is opened again; failing, it stays idle and the next play tries again.
                stream.stop();
                if (!stream.open() || !resumeStream(stream, render, user, stereo, quietFrames))
                    startStream(picked, periodFrames, render, user, stream, stereo, quietFrames);
                continue;
            }
            if (woken == WAIT_OBJECT_0 + 1) {
                // Endpoints came or went: a running stream moves to where it should play now.
                m_stalledId.clear();
                if (stream.running() && endpointFor(picked) != stream.endpointId) {
                    stream.close();
                    startStream(picked, periodFrames, render, user, stream, stereo, quietFrames);
                }
                continue;
            }
            if (!stream.running())
                continue;
            if (!fill(stream, render, user, stereo, quietFrames)) {
                // Invalidated: unplugged, disabled, or its format changed. The pick again if it is still there (a
                // format change), else the default, at once.
                stream.close();
                m_stale = true;
                startStream(picked, periodFrames, render, user, stream, stereo, quietFrames);
                continue;
            }
            if (m_voice.flowing() && !m_stalledId.empty() && GetTickCount64() >= m_stalledUntil) {
                // A stream that carries a voice never idles, and so is never opened afresh on the pick: it goes back
                // to the pick itself once the while has passed (never leaving the voice on the default, the speakers).
                m_stalledId.clear();
                if (endpointFor(picked) != stream.endpointId) {
                    stream.close();
                    startStream(picked, periodFrames, render, user, stream, stereo, quietFrames);
                    continue;
                }
            }
            if (quietFrames >= uint64_t{kIdleSeconds} * m_rate) {
                // Idle from here. A play that came meanwhile left its wake set, and opens the stream again at once.
                stream.close();
            }
        }
        stream.close();
        if (task)
            AvRevertMmThreadCharacteristics(task);
    }

    // Events: m_stop (manual reset) ends the device thread; m_wake a play; m_changed the endpoints.
    HANDLE m_stop;
    HANDLE m_wake;
    HANDLE m_changed;

    std::mutex m_listMutex; // m_enumerator, m_watch, m_endpoints
    IMMDeviceEnumerator* m_enumerator = nullptr;
    EndpointWatch* m_watch = nullptr;
    EndpointList m_endpoints;
    std::atomic<bool> m_stale{true};

    std::thread m_thread;
    std::atomic<bool> m_lost{false};
    ULONGLONG m_lastTaken = 0; // device thread: when the engine last took frames
    std::string m_stalledId;   // device thread: an endpoint that took nothing, until m_stalledUntil
    ULONGLONG m_stalledUntil = 0;
    std::atomic<uint32_t> m_period{0};
    std::atomic<uint32_t> m_rate{0};

    VoicePassthrough m_voice;
    std::vector<float> m_cable; // device thread: the cable's mix while the voice is passed through
    // The monitor (monitor_wasapi.h); its choice and the output's pick are read under m_listMutex.
    std::string m_pickedId;
    std::string m_monitorName;
    std::string m_monitorId;
    WasapiMonitor m_monitor;
};

} // namespace

// The first call loads Windows' audio stack into the process; under Wine it also starts the sound driver and connects
// to the server, which on a busy machine takes more than the 2 s a later call is given.
const std::chrono::milliseconds kFirstCallPatience{6000};

// Never destroyed. A program may end with its output open (the board never frees the library): Windows then ends
// the device thread before it runs this DLL's static destructors, and destroying a std::thread that was never joined
// calls std::terminate, which made every such exit an abort with status 3.
Output& chooseOutput()
{
    static WasapiOutput* output = new WasapiOutput;
    return *output;
}

} // namespace qlaudio
