// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qltest {

// A fixture clip's bytes, loaded once and kept for the whole run (streams read them in place).
const std::vector<uint8_t>& clip(const std::string& name);

// Polls until the stream stops playing; false on timeout.
bool waitUntilFinished(uint32_t handle, int timeoutMs = 10000);
bool waitForFrames(uint32_t handle, uint64_t frames, int timeoutMs = 10000);

// Power of one frequency in a mono signal (Goertzel), normalised by length.
double tonePower(const float* samples, size_t count, double freq, double rate);
double rms(const float* samples, size_t count);

// Left channel of interleaved stereo.
std::vector<float> leftChannel(const std::vector<float>& stereo);
// Index range [first, last] of samples whose magnitude exceeds threshold; {0, 0} when none.
std::pair<size_t, size_t> soundingRange(const std::vector<float>& mono, float threshold = 1e-4f);

} // namespace qltest
