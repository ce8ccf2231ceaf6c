// SPDX-License-Identifier: MIT
#pragma once

#include "decoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct mpg123_handle_struct;

namespace qlaudio {

// An MP3 clip decoded frame by frame from bytes the caller keeps alive; nothing is copied.
class Mp3Decoder final : public Decoder {
public:
    // Refuses (nullptr) anything that does not decode as a run of MPEG audio frames. Positioned at the first sample.
    static std::unique_ptr<Mp3Decoder> open(const uint8_t* data, uint64_t size);
    ~Mp3Decoder() override;
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    long rate() const override { return m_rate; }
    int channels() const override { return m_channels; }

    // Next decoded frame: interleaved float samples at rate() with channels() channels, valid until the next call.
    // Codec delay and padding are already cut away. False at the end of the clip. Does not allocate.
    bool nextFrame(const float*& samples, size_t& frames) override;
    bool rewind() override;

    struct MemoryReader {
        const uint8_t* data = nullptr;
        int64_t size = 0;
        int64_t pos = 0;
    };

private:
    Mp3Decoder() = default;

    mpg123_handle_struct* m_handle = nullptr;
    MemoryReader m_reader;
    long m_rate = 0;
    int m_channels = 0;
    bool m_foreignFormat = false;
    int m_lastResult = 0;
    int64_t m_framesDecoded = 0; // MPEG frames of the clip's format since the start, trimmed or not
    size_t m_startSkip = 0;      // samples to drop at the start that libmpg123 does not trim itself
    size_t m_skipLeft = 0;
};

} // namespace qlaudio
