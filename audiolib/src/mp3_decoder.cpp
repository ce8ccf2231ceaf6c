// SPDX-License-Identifier: MIT
#include "mp3_decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sys/types.h>

namespace qlaudio {

namespace {

// libmpg123 resyncs over anything; a clip must show this many decoded frames in a row before we believe it is MP3
// (a short clip that ends cleanly after fewer frames is accepted too).
constexpr int kFramesToAccept = 3;
// Bounds the search for a frame header so that a large block of junk is refused quickly instead of scanned whole.
constexpr long kResyncLimit = 32 * 1024;

ssize_t readMemory(void* handle, void* buffer, size_t bytes)
{
    auto* r = static_cast<Mp3Decoder::MemoryReader*>(handle);
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(bytes), r->size - r->pos);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, r->data + r->pos, static_cast<size_t>(n));
    r->pos += n;
    return static_cast<ssize_t>(n);
}

off_t seekMemory(void* handle, off_t offset, int whence)
{
    auto* r = static_cast<Mp3Decoder::MemoryReader*>(handle);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->pos : whence == SEEK_END ? r->size : -1;
    if (base < 0)
        return -1;
    const int64_t target = base + offset;
    if (target < 0 || target > r->size)
        return -1;
    r->pos = target;
    return static_cast<off_t>(target);
}

} // namespace

std::unique_ptr<Mp3Decoder> Mp3Decoder::open(const uint8_t* data, uint64_t size)
{
    if (!data || size == 0 || size > static_cast<uint64_t>(INT64_MAX))
        return nullptr;
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });

    std::unique_ptr<Mp3Decoder> d(new Mp3Decoder);
    d->m_reader = {data, static_cast<int64_t>(size), 0};
    int err = MPG123_OK;
    d->m_handle = mpg123_new(nullptr, &err);
    if (!d->m_handle)
        return nullptr;
    mpg123_handle* mh = d->m_handle;
    // Gapless: the encoder delay and end padding that a LAME/Xing/Info frame declares are cut away (with the decoder's
    // own delay), so a clip starts on its first real sample. ID3v2 tags are skipped unparsed so that a rewind in the
    // audio callback never allocates for tag text.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_SKIP_ID3V2, 0);
    mpg123_param(mh, MPG123_RESYNC_LIMIT, kResyncLimit, 0);
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

    if (mpg123_replace_reader_handle(mh, readMemory, seekMemory, nullptr) != MPG123_OK
        || mpg123_open_handle(mh, &d->m_reader) != MPG123_OK)
        return nullptr;
    int encoding = 0;
    if (mpg123_getformat(mh, &d->m_rate, &d->m_channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32
        || (d->m_channels != 1 && d->m_channels != 2))
        return nullptr;
    // Without an info frame libmpg123 trims nothing; the decoder's start-up delay (Layer III) is still no sound of
    // the clip's, so it is skipped here. The encoder's delay is unknown then and stays.
    long encoderDelay = -1, decoderDelay = -1;
    mpg123_getstate(mh, MPG123_ENC_DELAY, &encoderDelay, nullptr);
    mpg123_getstate(mh, MPG123_DEC_DELAY, &decoderDelay, nullptr);
    d->m_startSkip = encoderDelay < 0 && decoderDelay > 0 ? static_cast<size_t>(decoderDelay) : 0;
    d->m_skipLeft = d->m_startSkip;

    for (;;) {
        const float* samples = nullptr;
        size_t frames = 0;
        if (!d->nextFrame(samples, frames) || d->m_framesDecoded >= kFramesToAccept)
            break;
    }
    const int64_t decoded = d->m_framesDecoded;
    if (decoded == 0)
        return nullptr;
    if (decoded < kFramesToAccept) {
        // Ended early: only a clean end counts, not a decoding error.
        if (d->m_lastResult != MPG123_DONE)
            return nullptr;
    }
    if (!d->rewind())
        return nullptr;
    return d;
}

Mp3Decoder::~Mp3Decoder()
{
    if (m_handle) {
        mpg123_close(m_handle);
        mpg123_delete(m_handle);
    }
}

bool Mp3Decoder::nextFrame(const float*& samples, size_t& frames)
{
    for (;;) {
        off_t num = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int rc = mpg123_decode_frame(m_handle, &num, &audio, &bytes);
        m_lastResult = rc;
        if (rc == MPG123_NEW_FORMAT) {
            // A stray frame of another rate or channel count inside the clip is skipped rather than played wrongly.
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(m_handle, &rate, &channels, &encoding);
            m_foreignFormat = rate != m_rate || channels != m_channels;
            continue;
        }
        if (rc != MPG123_OK)
            return false;
        if (m_foreignFormat)
            continue;
        // A frame counts as decoded even when trimming leaves none of its samples.
        ++m_framesDecoded;
        if (bytes == 0 || !audio)
            continue;
        samples = reinterpret_cast<const float*>(audio);
        frames = bytes / (sizeof(float) * static_cast<size_t>(m_channels));
        if (m_skipLeft > 0) {
            const size_t skip = std::min(m_skipLeft, frames);
            m_skipLeft -= skip;
            samples += skip * static_cast<size_t>(m_channels);
            frames -= skip;
            if (frames == 0)
                continue;
        }
        return true;
    }
}

bool Mp3Decoder::rewind()
{
    m_foreignFormat = false;
    m_framesDecoded = 0;
    m_skipLeft = m_startSkip;
    return mpg123_seek(m_handle, 0, SEEK_SET) >= 0;
}

} // namespace qlaudio
