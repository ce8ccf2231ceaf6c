// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qlaudio {

// The mix handed from the output's device thread to the monitor's, where the two outputs run on clocks of their own
// (SDL). One writer and one reader, no locks, nothing allocated after construction. The reader gets the frames in
// order with a bounded delay: frames it has not taken beyond `backlog` are dropped (its device runs slower, or it was
// late). When it runs dry (its device runs faster, or the output stopped) it gets silence until `cushion` frames more
// than it asks for are there again, so that the two clocks' jitter does not cut holes into every period.
class MonitorFeed {
public:
    explicit MonitorFeed(size_t capacityFrames);

    // Writer: appends interleaved stereo frames; those that do not fit are dropped (the reader has stopped).
    void write(const float* stereo, size_t frames);
    // Reader: fills `frames` stereo frames, then drops all but the newest `backlog` (at least cushion + frames).
    void read(float* stereo, size_t frames, size_t cushion, size_t backlog);
    // Drops everything queued; on the reader's side, while no read runs.
    void clear()
    {
        m_read.store(m_written.load(std::memory_order_acquire), std::memory_order_release);
        m_dry = true;
    }
    // Frames written and not yet read.
    size_t queued() const;
    // Frames ever written: a position in the stream of frames.
    uint64_t written() const { return m_written.load(std::memory_order_acquire); }
    // Reader: drops what was written before position.
    void dropUntil(uint64_t position)
    {
        if (position > m_read.load(std::memory_order_relaxed))
            m_read.store(std::min(position, written()), std::memory_order_release);
    }

private:
    const size_t m_capacity;
    std::unique_ptr<float[]> m_ring;
    std::atomic<uint64_t> m_written{0}; // writer only stores
    std::atomic<uint64_t> m_read{0};    // reader only stores
    bool m_dry = true;                  // reader only
};

} // namespace qlaudio
