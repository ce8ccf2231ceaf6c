// SPDX-License-Identifier: MIT
#include "sndfile_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

// How a file is played without the audio callback ever touching the disk:
//
// - open() runs on the caller's thread. It decodes the first kHeadSeconds into `head`, which stays for the life of the
//   stream, and starts a worker thread that decodes what follows into a ring of kSlots chunks.
// - The audio callback first hands out the head, then the ring's chunks in order. It only reads atomics and releases
//   chunks; the worker, woken through an atomic wait/notify, refills each released chunk. A 30-minute file therefore
//   holds the head and the ring in memory (well under a megabyte), never the whole file.
// - A rewind in the callback starts the head again at once and asks the worker, through a generation number, to seek
//   back to the end of the head; chunks of an older generation are dropped unplayed. The head gives the worker that
//   long to seek and read the first chunk. Should the disk still be slower, the callback plays silence rather than
//   wait, and the file goes on where the ring resumes.
// - A file that ends inside the head needs no worker: it is closed at once.
// - The worker holds the shared state itself; freeing the stream only asks it to stop, so no caller ever waits for a
//   read in progress.

namespace qlaudio {

namespace {

constexpr double kHeadSeconds = 0.2;
constexpr double kChunkSeconds = 0.1;
constexpr size_t kSlots = 8;
constexpr size_t kSilenceFrames = 64;
constexpr int kMaxRate = 768000;

} // namespace

struct SndfileDecoder::Shared {
    struct Chunk {
        std::vector<float> samples;
        size_t frames = 0;
        uint32_t generation = 0;
        bool end = false; // nothing follows this chunk
    };

    SNDFILE* file = nullptr;
    int fileChannels = 0;
    int channels = 0; // 1, or 2 for anything with more (the first two are kept)
    long rate = 0;

    std::vector<float> head;
    size_t headFrames = 0;
    bool headIsAll = false;

    size_t chunkFrames = 0;
    std::array<Chunk, kSlots> slots;
    std::atomic<uint64_t> writeCount{0}; // chunks published by the worker
    std::atomic<uint64_t> readCount{0};  // chunks released by the callback
    std::atomic<uint32_t> wantedGeneration{0};
    std::atomic<uint32_t> wake{0};
    std::atomic<bool> quit{false};
    std::vector<float> scratch; // worker and open() only: file frames of more than two channels
    std::array<float, 2 * kSilenceFrames> silence{};

    ~Shared()
    {
        if (file)
            sf_close(file);
    }

    void signal()
    {
        wake.fetch_add(1, std::memory_order_release);
        wake.notify_one();
    }

    // Reads up to `frames` frames as channels-channel floats; fewer only at the end or on a read error.
    size_t read(float* out, size_t frames)
    {
        if (fileChannels == channels)
            return static_cast<size_t>(std::max<sf_count_t>(0, sf_readf_float(file, out, frames)));
        size_t done = 0;
        while (done < frames) {
            const size_t want = std::min(frames - done, scratch.size() / static_cast<size_t>(fileChannels));
            const sf_count_t got = sf_readf_float(file, scratch.data(), static_cast<sf_count_t>(want));
            if (got <= 0)
                break;
            for (sf_count_t i = 0; i < got; ++i)
                for (int c = 0; c < channels; ++c)
                    out[(done + i) * channels + c] = scratch[i * fileChannels + c];
            done += static_cast<size_t>(got);
            if (static_cast<size_t>(got) < want)
                break;
        }
        return done;
    }

    static void work(std::shared_ptr<Shared> self)
    {
        Shared& s = *self;
        uint32_t generation = 0;
        bool ended = false;
        for (;;) {
            const uint32_t seen = s.wake.load(std::memory_order_acquire);
            if (s.quit.load(std::memory_order_acquire))
                return;
            const uint32_t wanted = s.wantedGeneration.load(std::memory_order_acquire);
            if (wanted != generation) {
                generation = wanted;
                ended = sf_seek(s.file, static_cast<sf_count_t>(s.headFrames), SEEK_SET) < 0;
            }
            const uint64_t written = s.writeCount.load(std::memory_order_relaxed);
            if (!ended && written - s.readCount.load(std::memory_order_acquire) < kSlots) {
                Chunk& chunk = s.slots[written % kSlots];
                chunk.frames = s.read(chunk.samples.data(), s.chunkFrames);
                chunk.generation = generation;
                chunk.end = chunk.frames < s.chunkFrames;
                ended = chunk.end;
                s.writeCount.store(written + 1, std::memory_order_release);
                continue;
            }
            s.wake.wait(seen, std::memory_order_acquire);
        }
    }
};

std::unique_ptr<SndfileDecoder> SndfileDecoder::open(const char* path)
{
    if (!path)
        return nullptr;
    // Opened by descriptor: libsndfile then has no file name to guess from, so only the contents decide.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!file) {
        ::close(fd); // sf_open_fd leaves the descriptor open when it fails
        return nullptr;
    }
    auto shared = std::make_shared<Shared>();
    shared->file = file;
    if (info.channels <= 0 || info.samplerate <= 0 || info.samplerate > kMaxRate || !info.seekable)
        return nullptr;
    Shared& s = *shared;
    s.fileChannels = info.channels;
    s.channels = std::min(info.channels, 2);
    s.rate = info.samplerate;
    if (s.fileChannels > 2)
        s.scratch.resize(1024 * static_cast<size_t>(s.fileChannels));

    const size_t headWanted = static_cast<size_t>(kHeadSeconds * static_cast<double>(s.rate)) + 1;
    s.head.resize(headWanted * static_cast<size_t>(s.channels));
    s.headFrames = s.read(s.head.data(), headWanted);
    if (s.headFrames == 0)
        return nullptr;
    s.headIsAll = s.headFrames < headWanted;
    if (s.headIsAll) {
        sf_close(s.file);
        s.file = nullptr;
        return std::unique_ptr<SndfileDecoder>(new SndfileDecoder(std::move(shared)));
    }

    s.chunkFrames = static_cast<size_t>(kChunkSeconds * static_cast<double>(s.rate)) + 1;
    for (Shared::Chunk& chunk : s.slots)
        chunk.samples.resize(s.chunkFrames * static_cast<size_t>(s.channels));
    try {
        std::thread(&Shared::work, shared).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    return std::unique_ptr<SndfileDecoder>(new SndfileDecoder(std::move(shared)));
}

SndfileDecoder::SndfileDecoder(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

SndfileDecoder::~SndfileDecoder()
{
    m_shared->quit.store(true, std::memory_order_release);
    m_shared->signal();
}

long SndfileDecoder::rate() const { return m_shared->rate; }

int SndfileDecoder::channels() const { return m_shared->channels; }

bool SndfileDecoder::nextFrame(const float*& samples, size_t& frames)
{
    Shared& s = *m_shared;
    if (m_holdingChunk) {
        m_holdingChunk = false;
        s.readCount.fetch_add(1, std::memory_order_release);
        s.signal();
    }
    if (m_ended)
        return false;
    m_moved = true;
    if (!m_headServed) {
        m_headServed = true;
        m_ended = s.headIsAll;
        samples = s.head.data();
        frames = s.headFrames;
        return true;
    }
    for (;;) {
        const uint64_t read = s.readCount.load(std::memory_order_relaxed);
        if (read == s.writeCount.load(std::memory_order_acquire)) {
            // The disk is behind: a moment of silence, and the file resumes when the worker catches up.
            ++m_gaps;
            samples = s.silence.data();
            frames = kSilenceFrames;
            return true;
        }
        const Shared::Chunk& chunk = s.slots[read % kSlots];
        if (chunk.generation != m_generation || chunk.frames == 0) {
            const bool end = chunk.generation == m_generation && chunk.end;
            s.readCount.store(read + 1, std::memory_order_release);
            s.signal();
            if (end) {
                m_ended = true;
                return false;
            }
            continue;
        }
        m_ended = chunk.end;
        m_holdingChunk = true;
        samples = chunk.samples.data();
        frames = chunk.frames;
        return true;
    }
}

bool SndfileDecoder::rewind()
{
    Shared& s = *m_shared;
    if (!m_moved)
        return true; // still at the first sample
    m_moved = false;
    m_headServed = false;
    m_ended = false;
    if (m_holdingChunk) {
        m_holdingChunk = false;
        s.readCount.fetch_add(1, std::memory_order_release);
    }
    if (!s.headIsAll) {
        ++m_generation;
        s.wantedGeneration.store(m_generation, std::memory_order_release);
        // Chunks of the old pass already in the ring are dropped now, so the worker has room to start over.
        uint64_t read = s.readCount.load(std::memory_order_relaxed);
        const uint64_t written = s.writeCount.load(std::memory_order_acquire);
        while (read < written && s.slots[read % kSlots].generation != m_generation)
            ++read;
        s.readCount.store(read, std::memory_order_release);
    }
    s.signal();
    return true;
}

std::unique_ptr<Decoder> openFileDecoder(const char* path) { return SndfileDecoder::open(path); }

} // namespace qlaudio
