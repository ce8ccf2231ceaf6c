// SPDX-License-Identifier: MIT
#pragma once

#include "decoder.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace qlaudio {

// One clip being played: its decoder, the conversion to the device's rate and stereo, and the controls that callers
// flip from any thread. Only the audio callback touches the decoder once the stream is published, so it needs no lock:
// callers only store atomics (play/stop/restart/volume) and the callback acts on them at its next period.
class Stream {
public:
    Stream(uint32_t handle, std::unique_ptr<Decoder> decoder, long deviceRate);

    uint32_t handle() const { return m_handle; }

    void play(bool restart);
    void stop();
    void setVolume(float volume) { m_volume.store(volume, std::memory_order_relaxed); }
    bool isPlaying() const { return (m_state.load(std::memory_order_acquire) & kStateMask) == kPlaying; }
    // Monotonic nanoseconds at which the current play first put a non-zero sample into the device buffer, or 0.
    int64_t firstSoundNs() const { return m_firstSoundNs.load(std::memory_order_acquire); }
    // The same for the current play's first frame of any value, and for its first sample above -40 dBFS.
    int64_t startNs() const { return m_startNs.load(std::memory_order_acquire); }
    int64_t firstAudibleNs() const { return m_firstAudibleNs.load(std::memory_order_acquire); }
    uint64_t framesMixed() const { return m_framesMixed.load(std::memory_order_relaxed); }

    // Audio callback only: adds up to `frames` stereo frames into `out`, and the same frames before the stream's volume
    // into `unscaled` when it is given (what the board's microphone carries). Never blocks and never allocates.
    void mixInto(float* out, size_t frames, float* unscaled = nullptr);

    // Decodes the whole clip at the device rate without a device (for counting and cost measurement); the first
    // `keepFrames` stereo frames are copied to `keep`.
    uint64_t renderAll(float* scratch, size_t scratchFrames, float* keep = nullptr, uint64_t keepFrames = 0);

private:
    // The state word carries a generation so that the callback's "reached the end" cannot undo a play that a caller
    // made meanwhile (compare-exchange against the value it saw).
    static constexpr uint64_t kStateMask = 3;
    static constexpr uint64_t kStopped = 0, kPlaying = 1, kEnded = 2;

    bool pullFrame(float& left, float& right);
    void resetConversion();
    void setState(uint64_t state);

    const uint32_t m_handle;
    std::unique_ptr<Decoder> m_decoder;
    const int m_channels; // the decoder's, asked once rather than per sample
    const double m_step;  // clip frames per device frame

    std::atomic<uint64_t> m_state{kStopped};
    std::atomic<bool> m_restartPending{true};
    std::atomic<float> m_volume{1.0f};
    std::atomic<int64_t> m_firstSoundNs{0};
    std::atomic<int64_t> m_startNs{0};
    std::atomic<int64_t> m_firstAudibleNs{0};
    std::atomic<uint64_t> m_framesMixed{0};

    // Callback-only state.
    uint64_t m_servedGeneration = ~0ull;
    float m_gain = 1.0f;
    const float* m_frame = nullptr;
    size_t m_frameLeft = 0;
    bool m_sourceDone = false;
    // Four-point cubic interpolation over clip frames x[-1], x[0], x[1], x[2]; m_pos is the fraction past x[0].
    float m_histL[4] = {}, m_histR[4] = {};
    double m_pos = 0.0;
    uint64_t m_realFrames = 0; // clip frames pulled from the decoder so far
    uint64_t m_consumed = 0;   // index of x[0]
};

} // namespace qlaudio
