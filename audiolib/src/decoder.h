// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <memory>

namespace qlaudio {

// A source of decoded audio for a Stream. Once the stream is published only the audio callback calls it, so
// nextFrame and rewind must never block, allocate or wait for a disk.
class Decoder {
public:
    virtual ~Decoder() = default;

    virtual long rate() const = 0;
    virtual int channels() const = 0; // 1 or 2

    // Next block: interleaved float samples at rate() with channels() channels, valid until the next call. False at
    // the end of the audio.
    virtual bool nextFrame(const float*& samples, size_t& frames) = 0;
    // Back to the first sample.
    virtual bool rewind() = 0;
};

// A sound file on disk (path in UTF-8), told by its contents; nullptr when it is missing, unreadable or not audio
// that this platform's file decoder reads (libsndfile's formats on Linux, WAV and MP3 on Windows).
std::unique_ptr<Decoder> openFileDecoder(const char* path);

} // namespace qlaudio
