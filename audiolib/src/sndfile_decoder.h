// SPDX-License-Identifier: MIT
#pragma once

#include "decoder.h"

#include <cstdint>
#include <memory>

namespace qlaudio {

// A sound file on disk (WAV, FLAC, Ogg Vorbis, Opus, MP3 and whatever else libsndfile reads), recognised by its
// contents, streamed from disk. See sndfile_decoder.cpp for how the audio callback is kept off the disk.
class SndfileDecoder final : public Decoder {
public:
    // Refuses (nullptr) a file that cannot be opened, is not audio or holds no sample. Reads the start of the audio
    // on the calling thread.
    static std::unique_ptr<SndfileDecoder> open(const char* path);
    ~SndfileDecoder() override;
    SndfileDecoder(const SndfileDecoder&) = delete;
    SndfileDecoder& operator=(const SndfileDecoder&) = delete;

    long rate() const override;
    int channels() const override;
    bool nextFrame(const float*& samples, size_t& frames) override;
    bool rewind() override;

    // Blocks of silence handed out because the disk was behind (the stream itself goes on).
    uint64_t gaps() const { return m_gaps; }

    struct Shared;

private:
    explicit SndfileDecoder(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared;
    // Audio-callback state.
    bool m_headServed = false;
    bool m_holdingChunk = false; // the last block handed out lies in the ring and is released at the next call
    bool m_moved = false;        // something was handed out since the last rewind
    bool m_ended = false;
    uint32_t m_generation = 0;
    uint64_t m_gaps = 0;
};

} // namespace qlaudio
