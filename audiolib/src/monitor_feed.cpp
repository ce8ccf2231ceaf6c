// SPDX-License-Identifier: MIT
#include "monitor_feed.h"

#include <algorithm>

namespace qlaudio {

// Keeps a single-writer, single-reader ring of interleaved stereo frames, indexed by two 64-bit
// counters that only grow: a frame's slot is its counter modulo capacity, and the frames queued
// are written minus read. The writer copies frames in, then publishes them with a release store of
// m_written. The reader acquires m_written before copying out, and its release of m_read frees
// those slots for the writer. The ring starts zeroed.
MonitorFeed::MonitorFeed(size_t capacityFrames) : m_capacity(capacityFrames), m_ring(new float[2 * capacityFrames]()) {}

void MonitorFeed::write(const float* stereo, size_t frames)
{
    const uint64_t written = m_written.load(std::memory_order_relaxed);
    const uint64_t read = m_read.load(std::memory_order_acquire);
    // Room is capacity minus queued: with capacity 16384 and 16000 queued, a 512-frame write keeps
    // only its first 384 frames.
    const size_t room = m_capacity - static_cast<size_t>(written - read);
    frames = std::min(frames, room);
    for (size_t i = 0; i < frames; ++i) {
        const size_t at = static_cast<size_t>((written + i) % m_capacity);
        m_ring[2 * at] = stereo[2 * i];
        m_ring[2 * at + 1] = stereo[2 * i + 1];
    }
    m_written.store(written + frames, std::memory_order_release);
}

void MonitorFeed::read(float* stereo, size_t frames, size_t cushion, size_t backlog)
{
    const uint64_t written = m_written.load(std::memory_order_acquire);
    uint64_t read = m_read.load(std::memory_order_relaxed);
    const size_t queued = static_cast<size_t>(written - read);
    // Once the reader has run dry, it stays silent until frames + cushion are queued, not merely
    // frames.
    if (m_dry && queued >= frames + cushion)
        m_dry = false;
    if (m_dry || queued < frames) {
        m_dry = true;
        std::fill(stereo, stereo + 2 * frames, 0.0f);
        return;
    }
    for (size_t i = 0; i < frames; ++i) {
        const size_t at = static_cast<size_t>((read + i) % m_capacity);
        stereo[2 * i] = m_ring[2 * at];
        stereo[2 * i + 1] = m_ring[2 * at + 1];
    }
    read += frames;
    // With 100 frames left after this read and a backlog of 64, read jumps forward 36 frames.
    // pump() calls this with zero frames just to drop old frames.
    backlog = std::max(backlog, cushion + frames);
    if (written - read > backlog)
        read = written - backlog;
    m_read.store(read, std::memory_order_release);
}

size_t MonitorFeed::queued() const
{
    return static_cast<size_t>(m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire));
}

} // namespace qlaudio
