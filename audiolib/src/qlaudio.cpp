// SPDX-License-Identifier: MIT
#include "qlaudio.h"

#include "mp3_decoder.h"
#include "output.h"
#include "stream.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace qlaudio {
namespace {

constexpr size_t kMaxStreams = 1024;
constexpr uint32_t kDefaultPeriod = 256;
constexpr uint32_t kDefaultRate = 44100;
constexpr int32_t kNoDevice = INT32_MIN;

// How long a caller waits for the sound system. SDL's PipeWire backend can block for good inside
// SDL_OpenAudioDevice when the server restarts under it; a sound board that froze the program for that is worse than
// one that reports "no device" and lets the user pick again.
constexpr auto kBackendLimit = std::chrono::seconds(2);

// A piece of work for the backend thread. `finished` is set under Library::mutex once work has returned.
struct BackendJob {
    std::function<void(BackendJob&)> work;
    bool finished = false;
    bool committed = false; // an open whose device became the library's device
};

// Callers serialise on `mutex`; the audio callback never takes it. The callback sees the streams through `slots`
// (lock-free pointers). A stream is freed only after its slot is cleared and any callback that might still hold the
// old pointer has returned, which `callbackSeq` (odd while a callback runs) tells.
//
// Every call into the sound system runs on one backend thread, in order, and never under `mutex`: a caller queues the
// work and waits at most kBackendLimit, so a hung sound server stalls that thread alone. An open that outlives its
// caller finds its generation gone and closes the device it got.
struct Library {
    std::mutex mutex;
    std::unordered_map<uint32_t, std::pair<std::unique_ptr<Stream>, size_t>> streams;
    uint32_t nextHandle = 1;
    int32_t device = kNoDevice;
    uint32_t rate = kDefaultRate;
    uint32_t period = 0;
    uint32_t periodRequest = kDefaultPeriod;
    std::map<uint32_t, std::pair<std::string, std::string>> deviceTexts;

    bool opening = false;        // a BASS_Init waits for its open
    uint64_t openGeneration = 0; // moves on whenever the waiting open is given up
    std::deque<std::shared_ptr<BackendJob>> queue;
    bool backendStarted = false;
    bool backendStalled = false;  // a caller gave up waiting; cleared once the queue runs empty
    bool backendAnswered = false; // a job has finished: the sound system's driver is loaded
    std::condition_variable wake;
    std::condition_variable done;
    uint32_t openDelayMsForTest = 0;
    std::atomic<uint32_t> openDevices{0};

    MicSettings mic;
    bool micUnavailableTold = false;
    bool monitorSearchQueued = false; // a play asked the backend to look for a chosen monitor that is away

    std::array<std::atomic<Stream*>, kMaxStreams> slots{};
    std::atomic<size_t> slotsInUse{0};
    std::atomic<uint64_t> callbackSeq{0};
};

// Never destroyed: a call from a detached thread or the device thread may come during process exit.
Library& lib()
{
    static Library* instance = new Library;
    return *instance;
}

bool render(void* user, float* out, float* unscaled, size_t frames)
{
    auto& l = *static_cast<Library*>(user);
    l.callbackSeq.fetch_add(1);
    std::fill(out, out + 2 * frames, 0.0f);
    if (unscaled)
        std::fill(unscaled, unscaled + 2 * frames, 0.0f);
    bool playing = false;
    const size_t used = l.slotsInUse.load();
    for (size_t i = 0; i < used; ++i) {
        if (Stream* s = l.slots[i].load()) {
            s->mixInto(out, frames, unscaled);
            playing = playing || s->isPlaying();
        }
    }
    for (size_t i = 0; i < 2 * frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    l.callbackSeq.fetch_add(1);
    return playing;
}

// Caller holds l.mutex.
void unpublish(Library& l, size_t slot)
{
    l.slots[slot].store(nullptr);
    const uint64_t seq = l.callbackSeq.load();
    if (seq & 1) {
        while (l.callbackSeq.load() == seq)
            std::this_thread::yield();
    }
}

Stream* find(Library& l, QlStream handle)
{
    auto it = l.streams.find(handle);
    return it == l.streams.end() ? nullptr : it->second.first.get();
}

// One value read from a stream under the library lock; `fallback` when the handle is unknown.
template <typename T, typename Read> T readStream(QlStream handle, T fallback, Read read)
{
    auto& l = lib();
    std::lock_guard lock(l.mutex);
    const Stream* s = find(l, handle);
    return s ? read(*s) : fallback;
}

void freeAllStreams(Library& l)
{
    for (auto& [handle, entry] : l.streams)
        unpublish(l, entry.second);
    l.streams.clear();
    l.slotsInUse.store(0);
}

void backendLoop(Library& l)
{
    std::unique_lock lock(l.mutex);
    for (;;) {
        l.wake.wait(lock, [&] { return !l.queue.empty(); });
        auto job = l.queue.front();
        lock.unlock();
        job->work(*job);
        lock.lock();
        l.queue.pop_front();
        job->finished = true;
        l.backendAnswered = true;
        if (l.queue.empty())
            l.backendStalled = false;
        l.done.notify_all();
    }
}

// Caller holds l.mutex through `lock`.
std::shared_ptr<BackendJob> queueJob(Library& l, std::function<void(BackendJob&)> work)
{
    if (!l.backendStarted) {
        // Detached and never ended, like the Library itself.
        std::thread(backendLoop, std::ref(l)).detach();
        l.backendStarted = true;
    }
    auto job = std::make_shared<BackendJob>();
    job->work = std::move(work);
    l.queue.push_back(job);
    l.wake.notify_one();
    return job;
}

// Waits (without holding the lock meanwhile) for the job up to kBackendLimit (kFirstCallPatience until the sound system
// first answered); false when it has not finished.
bool waitFor(Library& l, std::unique_lock<std::mutex>& lock, const BackendJob& job)
{
    const auto limit = l.backendAnswered ? std::chrono::milliseconds(kBackendLimit) : kFirstCallPatience;
    if (!l.done.wait_for(lock, limit, [&] { return job.finished; })) {
        l.backendStalled = true;
        return false;
    }
    return true;
}

// Runs on the backend thread. Opens the device unless the caller has given up by then; an open whose caller gave up
// while it ran is closed again here, since nobody else knows of it.
void openOnBackend(Library& l, BackendJob& job, uint64_t generation, int32_t device, uint32_t rate, uint32_t period,
                   uint32_t delayMs)
{
    {
        std::lock_guard lock(l.mutex);
        if (generation != l.openGeneration)
            return;
    }
    if (delayMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    Output& out = systemOutput();
    const int index = device - 1;
    bool opened = false;
    for (int attempt = 0; attempt < 2 && !opened; ++attempt) {
        const int count = out.deviceCount();
        // After the sound server went away and came back SDL still holds the dead connection: start it afresh once.
        if (index < count && out.open(index, rate, period, &render, &l)) {
            opened = true;
            break;
        }
        if (index >= count && count > 0)
            break;
        out.restart();
    }
    if (!opened)
        return;
    l.openDevices.fetch_add(1);
#ifndef _WIN32 // Windows has no board microphone at all: nothing to tell there
    {
        std::lock_guard lock(l.mutex);
        if (!out.carriesMicrophone() && l.mic.enabled && !l.micUnavailableTold) {
            l.micUnavailableTold = true;
            std::fprintf(stderr, "qlaudio: no PipeWire server: the board's microphone is not available (route the "
                                 "effects by hand, see the README)\n");
        }
    }
#endif
    {
        std::lock_guard lock(l.mutex);
        if (generation == l.openGeneration) {
            l.device = device;
            l.rate = out.rate();
            l.period = out.periodFrames();
            l.opening = false;
            job.committed = true;
            return;
        }
    }
    out.close();
    l.openDevices.fetch_sub(1);
}

} // namespace

// Chosen once, on the backend thread's first call.
Output& systemOutput()
{
    static Output& output = chooseOutput();
    return output;
}

} // namespace qlaudio

using namespace qlaudio;

int BASS_GetDeviceInfo(uint32_t device, QlDeviceInfo* info)
{
    auto& l = lib();
    if (!info)
        return 0;
    std::unique_lock lock(l.mutex);
    uint32_t flags = QLAUDIO_DEVICE_ENABLED;
    std::pair<std::string, std::string> texts{"No sound", ""};
    if (device != 0) {
        if (l.backendStalled)
            return 0;
        struct Answer {
            bool exists = false;
            bool isDefault = false;
            bool hasId = false;
            std::pair<std::string, std::string> texts;
        };
        auto answer = std::make_shared<Answer>();
        const int index = static_cast<int>(std::min<uint32_t>(device, INT_MAX)) - 1;
        auto job = queueJob(l, [answer, index](BackendJob&) {
            Output& out = systemOutput();
            if (index >= out.deviceCount() || !out.present(index))
                return;
            answer->exists = true;
            const std::string id = out.deviceId(index);
            answer->hasId = !id.empty();
            answer->texts = {out.deviceName(index), answer->hasId ? id : out.driverName()};
            answer->isDefault = out.isDefault(index);
        });
        if (!waitFor(l, lock, *job) || !answer->exists)
            return 0;
        texts = std::move(answer->texts);
        if (answer->isDefault)
            flags |= QLAUDIO_DEVICE_DEFAULT;
        if (answer->hasId)
            flags |= QLAUDIO_DEVICE_ID;
    }
    if (l.device == static_cast<int32_t>(device))
        flags |= QLAUDIO_DEVICE_INIT;
    auto& kept = l.deviceTexts[device];
    kept = std::move(texts);
    info->name = kept.first.c_str();
    info->driver = kept.second.c_str();
    info->flags = flags;
    return 1;
}

int BASS_Init(int32_t device, uint32_t freq, uint32_t /*flags*/, void* /*window*/, const void* /*guid*/)
{
    auto& l = lib();
    std::unique_lock lock(l.mutex);
    if (l.device != kNoDevice || l.opening || device < -1)
        return 0;
    const uint32_t rate = freq == 0 ? kDefaultRate : std::clamp<uint32_t>(freq, 8000, 192000);
    if (device == 0) {
        l.device = 0;
        l.rate = rate;
        return 1;
    }
    // The sound system still hangs on an earlier call: a further open would only queue up behind it.
    if (l.backendStalled)
        return 0;
    l.opening = true;
    const uint64_t generation = ++l.openGeneration;
    const uint32_t period = l.periodRequest;
    const uint32_t delay = l.openDelayMsForTest;
    auto job = queueJob(l, [&l, generation, device, rate, period, delay](BackendJob& self) {
        openOnBackend(l, self, generation, device, rate, period, delay);
    });
    waitFor(l, lock, *job);
    if (job->committed)
        return 1;
    // Failed, timed out or given up by BASS_Free: whatever the open still does is discarded.
    if (l.opening && l.openGeneration == generation) {
        l.opening = false;
        ++l.openGeneration;
    }
    return 0;
}

int BASS_Free(void)
{
    auto& l = lib();
    std::unique_lock lock(l.mutex);
    if (l.device == kNoDevice) {
        // An open still in flight belongs to a BASS_Init that has not returned: it will return 0.
        if (l.opening) {
            l.opening = false;
            ++l.openGeneration;
        }
        return 0;
    }
    freeAllStreams(l);
    const bool real = l.device != 0;
    l.device = kNoDevice;
    if (real) {
        // Closing on a vanished server can block as opening can. The close is queued before any later open, so a
        // BASS_Init after this one never sees its new device closed; this call waits for it only up to the limit.
        auto job = queueJob(l, [&l](BackendJob&) {
            Output& out = systemOutput();
            const bool lost = out.lost();
            out.close();
            l.openDevices.fetch_sub(1);
            if (lost)
                out.restart();
        });
        if (!l.backendStalled)
            waitFor(l, lock, *job);
    }
    return 1;
}

QlStream BASS_StreamCreateFile(int mem, const void* file, uint64_t offset, uint64_t length, uint32_t /*flags*/)
{
    auto& l = lib();
    const bool fromMemory = mem == 1;
    if (!file || (mem != 0 && mem != 1))
        return 0;
    if (fromMemory && (static_cast<int64_t>(length) <= 0 || static_cast<int64_t>(offset) < 0))
        return 0;
    {
        std::lock_guard lock(l.mutex);
        if (l.device == kNoDevice)
            return 0;
    }
    // Opening checks several frames (and a file's start is read from disk); done outside the lock so other callers
    // are not held up by a large bad clip or a slow disk.
    std::unique_ptr<Decoder> decoder;
    if (fromMemory)
        decoder = Mp3Decoder::open(static_cast<const uint8_t*>(file) + offset, length);
    else
        decoder = openFileDecoder(static_cast<const char*>(file));
    if (!decoder)
        return 0;
    std::lock_guard lock(l.mutex);
    if (l.device == kNoDevice || l.nextHandle == 0)
        return 0;
    size_t slot = 0;
    while (slot < kMaxStreams && l.slots[slot].load())
        ++slot;
    if (slot == kMaxStreams)
        return 0;
    const uint32_t handle = l.nextHandle++;
    auto stream = std::make_unique<Stream>(handle, std::move(decoder), l.rate);
    l.slots[slot].store(stream.get());
    l.slotsInUse.store(std::max(l.slotsInUse.load(), slot + 1));
    l.streams.emplace(handle, std::make_pair(std::move(stream), slot));
    return handle;
}

int BASS_ChannelPlay(QlStream handle, int restart)
{
    auto& l = lib();
    std::lock_guard lock(l.mutex);
    Stream* s = find(l, handle);
    if (!s)
        return 0;
    s->play(restart != 0);
    if (l.device > 0 || l.device == -1) {
        Output& out = systemOutput();
        out.wake();
        // Where the sound system does not tell of outputs that come and go, a play is when the monitor is looked at:
        // queued, never waited for, one at a time.
        if (out.checkMonitorOnPlay() && !l.monitorSearchQueued && !l.backendStalled) {
            l.monitorSearchQueued = true;
            queueJob(l, [&l](BackendJob&) {
                systemOutput().refreshMonitor();
                std::lock_guard lock(l.mutex);
                l.monitorSearchQueued = false;
            });
        }
    }
    return 1;
}

int BASS_ChannelStop(QlStream handle)
{
    auto& l = lib();
    std::lock_guard lock(l.mutex);
    Stream* s = find(l, handle);
    if (!s)
        return 0;
    s->stop();
    return 1;
}

int BASS_StreamFree(QlStream handle)
{
    auto& l = lib();
    std::lock_guard lock(l.mutex);
    auto it = l.streams.find(handle);
    if (it == l.streams.end())
        return 0;
    unpublish(l, it->second.second);
    l.streams.erase(it);
    return 1;
}

int BASS_ChannelSetAttribute(QlStream handle, uint32_t attrib, float value)
{
    auto& l = lib();
    // A NaN or negative volume would poison or invert the mix; such a value is refused like an unknown attribute.
    if (attrib != QLAUDIO_ATTRIB_VOLUME || !std::isfinite(value) || value < 0.0f)
        return 0;
    std::lock_guard lock(l.mutex);
    Stream* s = find(l, handle);
    if (!s)
        return 0;
    s->setVolume(value);
    return 1;
}

uint32_t qlaudio_live_streams(void)
{
    auto& l = lib();
    std::lock_guard lock(l.mutex);
    return static_cast<uint32_t>(l.streams.size());
}

int qlaudio_channel_playing(QlStream handle)
{
    auto& l = lib();
    std::lock_guard lock(l.mutex);
    Stream* s = find(l, handle);
    return s && s->isPlaying() ? 1 : 0;
}

uint64_t qlaudio_channel_frames(QlStream handle)
{
    return readStream(handle, uint64_t{0}, [](const Stream& s) { return s.framesMixed(); });
}

int64_t qlaudio_first_sound_ns(QlStream handle)
{
    return readStream(handle, int64_t{0}, [](const Stream& s) { return s.firstSoundNs(); });
}

int64_t qlaudio_start_ns(QlStream handle)
{
    return readStream(handle, int64_t{0}, [](const Stream& s) { return s.startNs(); });
}

int64_t qlaudio_first_audible_ns(QlStream handle)
{
    return readStream(handle, int64_t{0}, [](const Stream& s) { return s.firstAudibleNs(); });
}

void qlaudio_set_period(uint32_t frames)
{
    auto& l = lib();
    std::lock_guard lock(l.mutex);
    l.periodRequest = frames == 0 ? kDefaultPeriod : std::clamp<uint32_t>(frames, 32, 8192);
}

uint32_t qlaudio_period(void)
{
    auto& l = lib();
    std::lock_guard lock(l.mutex);
    return l.device > 0 || l.device == -1 ? l.period : 0;
}

uint32_t qlaudio_rate(void)
{
    auto& l = lib();
    std::lock_guard lock(l.mutex);
    return l.device == kNoDevice ? 0 : l.rate;
}

namespace {

int64_t decodeClip(const void* file, uint64_t length, uint32_t rate, uint32_t* clipRate, uint32_t* clipChannels,
                   float* stereo, uint64_t capacity)
{
    if (!file || static_cast<int64_t>(length) <= 0)
        return -1;
    auto decoder = Mp3Decoder::open(static_cast<const uint8_t*>(file), length);
    if (!decoder)
        return -1;
    if (clipRate)
        *clipRate = static_cast<uint32_t>(decoder->rate());
    if (clipChannels)
        *clipChannels = static_cast<uint32_t>(decoder->channels());
    const long target = rate == 0 ? decoder->rate() : static_cast<long>(rate);
    Stream stream(0, std::move(decoder), target);
    std::vector<float> scratch(2 * 1024);
    return static_cast<int64_t>(stream.renderAll(scratch.data(), 1024, stereo, stereo ? capacity : 0));
}

} // namespace

int64_t qlaudio_decode(const void* file, uint64_t length, uint32_t rate, uint32_t* clip_rate, uint32_t* clip_channels)
{
    return decodeClip(file, length, rate, clip_rate, clip_channels, nullptr, 0);
}

int64_t qlaudio_decode_samples(const void* file, uint64_t length, uint32_t rate, float* stereo, uint64_t capacity)
{
    return decodeClip(file, length, rate, nullptr, nullptr, stereo, capacity);
}

void qlaudio_set_open_delay_for_test(uint32_t ms)
{
    auto& l = lib();
    std::lock_guard lock(l.mutex);
    l.openDelayMsForTest = ms;
}

uint32_t qlaudio_open_devices(void) { return lib().openDevices.load(); }

namespace {

// Hands the latest microphone settings to the output, in order with opens and closes. Waits like any other call.
void applyMic(const std::function<void(MicSettings&)>& change)
{
    auto& l = lib();
    std::unique_lock lock(l.mutex);
    change(l.mic);
    if (l.backendStalled)
        return;
    auto job = queueJob(l, [settings = l.mic](BackendJob&) { systemOutput().setMicrophone(settings); });
    waitFor(l, lock, *job);
}

} // namespace

int qlaudio_mic_supported(void)
{
    auto& l = lib();
    std::unique_lock lock(l.mutex);
    if (l.backendStalled)
        return 0;
    auto supported = std::make_shared<bool>(false);
    auto job = queueJob(l, [supported](BackendJob&) { *supported = systemOutput().carriesMicrophone(); });
    return waitFor(l, lock, *job) && *supported ? 1 : 0;
}

void qlaudio_mic_set_enabled(int on)
{
    applyMic([on](MicSettings& mic) { mic.enabled = on != 0; });
}

void qlaudio_mic_set_source(const char* name)
{
    const std::string picked = name ? name : "";
    applyMic([name, picked](MicSettings& mic) {
        mic.passthrough = name != nullptr;
        mic.source = picked;
    });
}

void qlaudio_mic_set_levels(float voice, float effects, int muted)
{
    const auto level = [](float value) { return std::isfinite(value) && value > 0.0f ? value : 0.0f; };
    applyMic([&](MicSettings& mic) {
        mic.voiceLevel = level(voice);
        mic.effectsLevel = level(effects);
        mic.muted = muted != 0;
    });
}

uint32_t qlaudio_mic_sources(char* buffer, uint32_t size)
{
    auto& l = lib();
    std::string list;
    {
        std::unique_lock lock(l.mutex);
        if (!l.backendStalled) {
            auto answer = std::make_shared<std::string>();
            auto job = queueJob(l, [answer](BackendJob&) {
                for (const RealSource& source : systemOutput().realSources())
                    *answer += source.name + "\t" + source.description + "\n";
            });
            if (waitFor(l, lock, *job))
                list = *answer;
        }
    }
    if (buffer && size > 0) {
        const size_t n = std::min<size_t>(list.size(), size - 1);
        std::memcpy(buffer, list.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<uint32_t>(std::min<size_t>(list.size(), UINT32_MAX));
}

void qlaudio_monitor_set(const char* name, const char* id)
{
    auto& l = lib();
    std::unique_lock lock(l.mutex);
    if (l.backendStalled)
        return;
    auto job = queueJob(l, [picked = std::string(name ? name : ""), pickedId = std::string(id ? id : "")](BackendJob&) {
        systemOutput().setMonitor(picked, pickedId);
    });
    waitFor(l, lock, *job);
}

uint32_t qlaudio_monitor_state(void)
{
    auto& l = lib();
    std::unique_lock lock(l.mutex);
    if (l.backendStalled)
        return QLAUDIO_MONITOR_NONE;
    auto state = std::make_shared<MonitorState>(MonitorState::None);
    auto job = queueJob(l, [state](BackendJob&) {
        Output& out = systemOutput();
        out.refreshMonitor();
        *state = out.monitorState();
    });
    if (!waitFor(l, lock, *job))
        return QLAUDIO_MONITOR_NONE;
    switch (*state) {
    case MonitorState::Playing:
        return QLAUDIO_MONITOR_PLAYING;
    case MonitorState::Missing:
        return QLAUDIO_MONITOR_MISSING;
    case MonitorState::None:
        break;
    }
    return QLAUDIO_MONITOR_NONE;
}
