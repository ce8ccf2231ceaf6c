// SPDX-License-Identifier: MIT
#include "qlaudio.h"

#include "mp3_decoder.h"
#include "output.h"
#include "stream.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <map>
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

// Callers serialise on `mutex`; the audio callback never takes it. The callback sees the streams through `slots`
// (lock-free pointers). A stream is freed only after its slot is cleared and any callback that might still hold the
// old pointer has returned, which `callbackSeq` (odd while a callback runs) tells.
struct Library {
    std::mutex mutex;
    std::unordered_map<uint32_t, std::pair<std::unique_ptr<Stream>, size_t>> streams;
    uint32_t nextHandle = 1;
    int32_t device = kNoDevice;
    uint32_t rate = kDefaultRate;
    uint32_t periodRequest = kDefaultPeriod;
    std::map<uint32_t, std::pair<std::string, std::string>> deviceTexts;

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

void render(void* user, float* out, size_t frames)
{
    auto& l = *static_cast<Library*>(user);
    l.callbackSeq.fetch_add(1);
    std::fill(out, out + 2 * frames, 0.0f);
    const size_t used = l.slotsInUse.load();
    for (size_t i = 0; i < used; ++i) {
        if (Stream* s = l.slots[i].load())
            s->mixInto(out, frames);
    }
    for (size_t i = 0; i < 2 * frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    l.callbackSeq.fetch_add(1);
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

void freeAllStreams(Library& l)
{
    for (auto& [handle, entry] : l.streams)
        unpublish(l, entry.second);
    l.streams.clear();
    l.slotsInUse.store(0);
}

} // namespace
} // namespace qlaudio

using namespace qlaudio;

int BASS_GetDeviceInfo(uint32_t device, QlDeviceInfo* info)
{
    auto& l = lib();
    if (!info)
        return 0;
    std::lock_guard lock(l.mutex);
    auto& texts = l.deviceTexts[device];
    uint32_t flags = QLAUDIO_DEVICE_ENABLED;
    if (device == 0) {
        texts = {"No sound", ""};
    } else {
        Output& out = systemOutput();
        const int index = static_cast<int>(std::min<uint32_t>(device, INT_MAX)) - 1;
        if (index >= out.deviceCount())
            return 0;
        texts = {out.deviceName(index), out.driverName()};
        if (out.isDefault(index))
            flags |= QLAUDIO_DEVICE_DEFAULT;
    }
    if (l.device == static_cast<int32_t>(device))
        flags |= QLAUDIO_DEVICE_INIT;
    info->name = texts.first.c_str();
    info->driver = texts.second.c_str();
    info->flags = flags;
    return 1;
}

int BASS_Init(int32_t device, uint32_t freq, uint32_t /*flags*/, void* /*window*/, const void* /*guid*/)
{
    auto& l = lib();
    std::lock_guard lock(l.mutex);
    if (l.device != kNoDevice || device < -1)
        return 0;
    const uint32_t rate = freq == 0 ? kDefaultRate : std::clamp<uint32_t>(freq, 8000, 192000);
    if (device == 0) {
        l.device = 0;
        l.rate = rate;
        return 1;
    }
    Output& out = systemOutput();
    const int index = device - 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int count = out.deviceCount();
        // After the sound server went away and came back SDL still holds the dead connection: start it afresh once.
        if (index < count && out.open(index, rate, l.periodRequest, &render, &l)) {
            l.device = device;
            l.rate = out.rate();
            return 1;
        }
        if (index >= count && count > 0)
            return 0;
        out.restart();
    }
    return 0;
}

int BASS_Free(void)
{
    auto& l = lib();
    std::lock_guard lock(l.mutex);
    if (l.device == kNoDevice)
        return 0;
    Output& out = systemOutput();
    if (l.device != 0) {
        const bool lost = out.lost();
        out.close();
        if (lost)
            out.restart();
    }
    freeAllStreams(l);
    l.device = kNoDevice;
    return 1;
}

QlStream BASS_StreamCreateFile(int mem, const void* file, uint64_t offset, uint64_t length, uint32_t /*flags*/)
{
    auto& l = lib();
    if (mem != 1 || !file || static_cast<int64_t>(length) <= 0 || static_cast<int64_t>(offset) < 0)
        return 0;
    {
        std::lock_guard lock(l.mutex);
        if (l.device == kNoDevice)
            return 0;
    }
    // Opening checks several frames; done outside the lock so other callers are not held up by a large bad clip.
    auto decoder = Mp3Decoder::open(static_cast<const uint8_t*>(file) + offset, length);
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
    auto& l = lib();
    std::lock_guard lock(l.mutex);
    Stream* s = find(l, handle);
    return s ? s->framesMixed() : 0;
}

int64_t qlaudio_first_sound_ns(QlStream handle)
{
    auto& l = lib();
    std::lock_guard lock(l.mutex);
    Stream* s = find(l, handle);
    return s ? s->firstSoundNs() : 0;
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
    return l.device > 0 || l.device == -1 ? systemOutput().periodFrames() : 0;
}

uint32_t qlaudio_rate(void)
{
    auto& l = lib();
    std::lock_guard lock(l.mutex);
    return l.device == kNoDevice ? 0 : l.rate;
}

int64_t qlaudio_decode(const void* file, uint64_t length, uint32_t rate, uint32_t* clip_rate, uint32_t* clip_channels)
{
    if (!file || static_cast<int64_t>(length) <= 0)
        return -1;
    auto decoder = Mp3Decoder::open(static_cast<const uint8_t*>(file), length);
    if (!decoder)
        return -1;
    if (clip_rate)
        *clip_rate = static_cast<uint32_t>(decoder->rate());
    if (clip_channels)
        *clip_channels = static_cast<uint32_t>(decoder->channels());
    const long target = rate == 0 ? decoder->rate() : static_cast<long>(rate);
    Stream stream(0, std::move(decoder), target);
    std::vector<float> scratch(2 * 1024);
    return static_cast<int64_t>(stream.renderAll(scratch.data(), 1024));
}
