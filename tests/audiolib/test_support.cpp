// SPDX-License-Identifier: MIT
#include "test_support.h"

#include "qlaudio.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace qltest {

// Loads QL_FIXTURE_DIR/<name>.mp3 on first request and caches its bytes by name. The mutex lets
// tests on several threads share the cache, and std::map never moves its nodes on insert, so every
// returned reference stays valid for the run. A file that cannot be opened throws and caches
// nothing, so a later call tries again.
const std::vector<uint8_t>& clip(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, std::vector<uint8_t>> clips;
    std::lock_guard lock(mutex);
    auto it = clips.find(name);
    if (it == clips.end()) {
        std::ifstream in(std::string(QL_FIXTURE_DIR) + "/" + name + ".mp3", std::ios::binary);
        if (!in)
            throw std::runtime_error("missing fixture " + name);
        it = clips.emplace(name, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})).first;
    }
    return it->second;
}

bool waitUntilFinished(uint32_t handle, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls every 2 ms. It returns true at once if the channel has already stopped, and false only
    // once the deadline has passed while the channel still plays.
    while (qlaudio_channel_playing(handle)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool waitForFrames(uint32_t handle, uint64_t frames, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Strict less-than: a target of 0 returns true at once, and reaching exactly the target counts
    // as done.
    while (qlaudio_channel_frames(handle) < frames) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

double tonePower(const float* samples, size_t count, double freq, double rate)
{
    // Goertzel recurrence at angle w. For example, freq 1000 and rate 48000 give w ≈ 0.1309 and
    // coeff ≈ 1.983.
    const double w = 2.0 * M_PI * freq / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double s0 = samples[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // Dividing the squared bin magnitude by count² makes a sine of amplitude A that lies exactly
    // on a bin come out near A²/4 at any length. An empty input gives 0.
    return count ? power / (static_cast<double>(count) * static_cast<double>(count)) : 0.0;
}

double rms(const float* samples, size_t count)
{
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

std::vector<float> leftChannel(const std::vector<float>& stereo)
{
    // Halving floors the size, so a trailing unpaired sample is dropped: 5 floats give 2 left
    // samples, taken from indices 0 and 2.
    std::vector<float> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = stereo[2 * i];
    return out;
}

std::pair<size_t, size_t> soundingRange(const std::vector<float>& mono, float threshold)
{
    size_t first = mono.size(), last = 0;
    for (size_t i = 0; i < mono.size(); ++i) {
        if (std::fabs(mono[i]) > threshold) {
            first = std::min(first, i);
            last = i;
        }
    }
    return first == mono.size() ? std::make_pair<size_t, size_t>(0, 0) : std::make_pair(first, last);
}

} // namespace qltest
