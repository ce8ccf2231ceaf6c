// SPDX-License-Identifier: MIT
#include "stream.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace qlaudio {

namespace {

// Volume changes glide over this many frames (about 5 ms) so that a slider move does not click.
constexpr float kRampFrames = 220.0f;
// -40 dBFS: the level below which the start of a clip is not heard over a quiet room.
constexpr float kAudibleLevel = 0.01f;

// Nanoseconds on CLOCK_MONOTONIC, the clock that all three first-sound stamps use; seconds are
// widened to 64 bits before the multiply so the product cannot overflow a 32-bit time_t.
int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// x holds four consecutive frames and t in [0,1) is the fraction from x[1] towards x[2]; a
// straight line stays straight: x = {0,1,2,3} gives a = b = 0, c = 1, so t = 0.5 yields 1.5.
inline float cubic(const float* x, float t)
{
    // Catmull-Rom: passes through x[1] at t = 0, so a clip already at the device rate comes out unchanged.
    const float a = -0.5f * x[0] + 1.5f * x[1] - 1.5f * x[2] + 0.5f * x[3];
    const float b = x[0] - 2.5f * x[1] + 2.0f * x[2] - 0.5f * x[3];
    const float c = -0.5f * x[0] + 0.5f * x[2];
    return ((a * t + b) * t + c) * t + x[1];
}

} // namespace

// m_channels is declared after m_decoder, so the decoder has already been moved in when it is
// asked; m_step for a 44100 Hz clip on a 48000 Hz device is 0.91875.
Stream::Stream(uint32_t handle, std::unique_ptr<Decoder> decoder, long deviceRate)
    : m_handle(handle), m_decoder(std::move(decoder)), m_channels(m_decoder->channels()),
      m_step(static_cast<double>(m_decoder->rate()) / static_cast<double>(deviceRate))
{
}

// The low two bits hold the state and the rest a generation that every call bumps: old =
// (5<<2)|kPlaying = 21 and setState(kStopped) store (6<<2)|0 = 24; the loop retries if another
// thread changed the word first.
void Stream::setState(uint64_t state)
{
    uint64_t old = m_state.load(std::memory_order_relaxed);
    while (!m_state.compare_exchange_weak(old, (((old >> 2) + 1) << 2) | state, std::memory_order_acq_rel))
        ;
}

// Without a restart, a stopped stream resumes where it was; the stamps are cleared before
// setState, whose acq_rel exchange publishes them to the callback.
void Stream::play(bool restart)
{
    const uint64_t st = m_state.load(std::memory_order_acquire) & kStateMask;
    if (restart || st == kEnded)
        m_restartPending.store(true, std::memory_order_release);
    m_firstSoundNs.store(0, std::memory_order_relaxed);
    m_startNs.store(0, std::memory_order_relaxed);
    m_firstAudibleNs.store(0, std::memory_order_relaxed);
    setState(kPlaying);
}

// A stopped or ended stream keeps its word, generation included.
void Stream::stop()
{
    if ((m_state.load(std::memory_order_acquire) & kStateMask) == kPlaying)
        setState(kStopped);
}

// The history is primed with one zero and then the clip's first three frames, so x[0] is the first
// frame at m_pos 0; past a short clip's end pullFrame supplies zeros.
void Stream::resetConversion()
{
    m_frame = nullptr;
    m_frameLeft = 0;
    m_sourceDone = false;
    m_pos = 0.0;
    m_realFrames = 0;
    m_consumed = 0;
    m_histL[0] = m_histR[0] = 0.0f;
    for (int i = 1; i < 4; ++i)
        pullFrame(m_histL[i], m_histR[i]);
}

// Skips blocks of zero frames; once nextFrame fails, m_sourceDone stays set until resetConversion.
bool Stream::pullFrame(float& left, float& right)
{
    while (m_frameLeft == 0 && !m_sourceDone) {
        size_t n = 0;
        if (!m_decoder->nextFrame(m_frame, n))
            m_sourceDone = true;
        else
            m_frameLeft = n;
    }
    if (m_frameLeft == 0) {
        left = right = 0.0f;
        return false;
    }
    if (m_channels == 2) {
        left = m_frame[0];
        right = m_frame[1];
        m_frame += 2;
    } else {
        left = right = m_frame[0];
        m_frame += 1;
    }
    --m_frameLeft;
    ++m_realFrames;
    return true;
}

void Stream::mixInto(float* out, size_t frames, float* unscaled)
{
    const uint64_t state = m_state.load(std::memory_order_acquire);
    if ((state & kStateMask) != kPlaying)
        return;
    const float target = m_volume.load(std::memory_order_relaxed);
    // A new generation means a play or stop happened since the last period.
    if ((state >> 2) != m_servedGeneration) {
        // A fresh play starts at its volume at once; only later changes glide.
        m_servedGeneration = state >> 2;
        m_gain = target;
    }
    // The exchange makes one request rewind once; the flag starts true, so the first play also
    // primes the history.
    if (m_restartPending.exchange(false, std::memory_order_acq_rel)) {
        m_decoder->rewind();
        resetConversion();
    }
    const float maxStep = 1.0f / kRampFrames;
    bool sounded = m_firstSoundNs.load(std::memory_order_relaxed) != 0;
    bool audible = m_firstAudibleNs.load(std::memory_order_relaxed) != 0;
    size_t i = 0;
    for (; i < frames; ++i) {
        // Ends once the decoder is exhausted and x[0] has moved past the last real frame.
        if (m_sourceDone && m_consumed >= m_realFrames)
            break;
        const float l = cubic(m_histL, static_cast<float>(m_pos));
        const float r = cubic(m_histR, static_cast<float>(m_pos));
        // The gain moves at most 1/220 per frame, so a jump from 0 to 1 takes 220 frames.
        m_gain += std::clamp(target - m_gain, -maxStep, maxStep);
        out[2 * i] += l * m_gain;
        out[2 * i + 1] += r * m_gain;
        if (unscaled) {
            unscaled[2 * i] += l;
            unscaled[2 * i + 1] += r;
        }
        if (!audible) {
            if (!sounded && (l * m_gain != 0.0f || r * m_gain != 0.0f))
                sounded = true;
            if (std::fabs(l * m_gain) > kAudibleLevel || std::fabs(r * m_gain) > kAudibleLevel)
                audible = true;
        }
        m_pos += m_step;
        // A step of 0.5 pulls one clip frame every second device frame; a step above 1 can pull
        // several.
        while (m_pos >= 1.0) {
            m_pos -= 1.0;
            for (int k = 0; k < 3; ++k) {
                m_histL[k] = m_histL[k + 1];
                m_histR[k] = m_histR[k + 1];
            }
            pullFrame(m_histL[3], m_histR[3]);
            ++m_consumed;
        }
    }
    m_framesMixed.fetch_add(i, std::memory_order_relaxed);
    // The clock is read only while some stamp is still unset, so most periods skip clock_gettime.
    if ((i > 0 && m_startNs.load(std::memory_order_relaxed) == 0) ||
        (sounded && m_firstSoundNs.load(std::memory_order_relaxed) == 0) ||
        (audible && m_firstAudibleNs.load(std::memory_order_relaxed) == 0)) {
        const int64_t now = monotonicNs();
        if (i > 0 && m_startNs.load(std::memory_order_relaxed) == 0)
            m_startNs.store(now, std::memory_order_release);
        if (sounded && m_firstSoundNs.load(std::memory_order_relaxed) == 0)
            m_firstSoundNs.store(now, std::memory_order_release);
        if (audible && m_firstAudibleNs.load(std::memory_order_relaxed) == 0)
            m_firstAudibleNs.store(now, std::memory_order_release);
    }
    // Compared against the word read on entry, so a play or stop made meanwhile carries a new
    // generation and is not overwritten with kEnded.
    if (i < frames) {
        uint64_t expected = state;
        m_state.compare_exchange_strong(expected, (state & ~kStateMask) | kEnded, std::memory_order_acq_rel);
    }
}

uint64_t Stream::renderAll(float* scratch, size_t scratchFrames, float* keep, uint64_t keepFrames)
{
    // The rewind is forced; scratch is zeroed each pass because mixInto adds into it.
    play(true);
    uint64_t total = 0;
    while (isPlaying()) {
        std::fill(scratch, scratch + 2 * scratchFrames, 0.0f);
        const uint64_t before = framesMixed();
        mixInto(scratch, scratchFrames);
        const uint64_t mixed = framesMixed() - before;
        // With keepFrames 1000 and scratchFrames 512, the first pass copies 512 frames, the second
        // 488, and later passes none.
        if (total < keepFrames) {
            const uint64_t n = std::min(mixed, keepFrames - total);
            std::copy(scratch, scratch + 2 * n, keep + 2 * total);
        }
        total += mixed;
    }
    return total;
}

} // namespace qlaudio
