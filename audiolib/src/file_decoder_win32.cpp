// SPDX-License-Identifier: MIT
// The Windows build's file decoder: a file read whole into memory and told by its contents. RIFF WAVE files (PCM of
// 8, 16, 24 or 32 bits, or 32-bit float; mono or stereo) are converted block by block; anything else is tried as MP3.
#include "decoder.h"
#include "mp3_decoder.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace qlaudio {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr size_t kBlockFrames = 1024;
// Files up to this size are read whole at open time, on the player's own thread, so that the audio callback never
// waits for a disk, and a file that goes away while it plays (a USB stick pulled, a network share dropped, the file
// cut short) plays on from memory. Far above any sound effect.
constexpr uint64_t kReadWholeBytes = 64ull << 20;
// A larger file is mapped, and its head asked in at open time in large reads.
constexpr uint64_t kPrefetchBytes = 64ull << 20;

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::wstring toWide(const char* utf8)
{
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide.data(), size);
    wide.resize(static_cast<size_t>(size - 1));
    return wide;
}

// The bytes of a whole file: read into memory, or mapped when larger than kReadWholeBytes. Only a mapped file still
// carries the risks: a page not in memory stalls the audio callback until the disk answers, and a read of the mapping
// after its disk went away raises EXCEPTION_IN_PAGE_ERROR, which ends the program.
class FileBytes {
public:
    static std::unique_ptr<FileBytes> open(const char* utf8Path)
    {
        const std::wstring path = toWide(utf8Path);
        if (path.empty())
            return nullptr;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return nullptr;
        LARGE_INTEGER size{};
        std::unique_ptr<FileBytes> bytes;
        if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
            const auto length = static_cast<uint64_t>(size.QuadPart);
            bytes = length <= kReadWholeBytes ? read(file, length) : map(file, length);
        }
        CloseHandle(file);
        return bytes;
    }
    ~FileBytes()
    {
        if (m_mapping) {
            UnmapViewOfFile(m_data);
            CloseHandle(m_mapping);
        }
    }
    const uint8_t* data() const { return m_data; }
    uint64_t size() const { return m_size; }

private:
    FileBytes() = default;

    static std::unique_ptr<FileBytes> read(HANDLE file, uint64_t length)
    {
        std::unique_ptr<FileBytes> bytes(new FileBytes);
        try {
            bytes->m_buffer.resize(length);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        for (uint64_t at = 0; at < length;) {
            DWORD got = 0;
            const auto want = static_cast<DWORD>(std::min<uint64_t>(length - at, 1u << 20));
            if (!ReadFile(file, bytes->m_buffer.data() + at, want, &got, nullptr) || got == 0)
                return nullptr; // a read error, or the file was cut short meanwhile
            at += got;
        }
        bytes->m_data = bytes->m_buffer.data();
        bytes->m_size = length;
        return bytes;
    }

    static std::unique_ptr<FileBytes> map(HANDLE file, uint64_t length)
    {
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        if (!view) {
            if (mapping)
                CloseHandle(mapping);
            return nullptr;
        }
        WIN32_MEMORY_RANGE_ENTRY head{const_cast<void*>(view), static_cast<SIZE_T>(kPrefetchBytes)};
        PrefetchVirtualMemory(GetCurrentProcess(), 1, &head, 0); // only a hint: the view reads the same without it
        std::unique_ptr<FileBytes> bytes(new FileBytes);
        bytes->m_mapping = mapping;
        bytes->m_data = static_cast<const uint8_t*>(view);
        bytes->m_size = length;
        return bytes;
    }

    std::vector<uint8_t> m_buffer;
    HANDLE m_mapping = nullptr;
    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
};

bool isWave(const FileBytes& file)
{
    return file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0 &&
           std::memcmp(file.data() + 8, "WAVE", 4) == 0;
}

class WavDecoder final : public Decoder {
public:
    static std::unique_ptr<WavDecoder> open(std::unique_ptr<FileBytes> file)
    {
        std::unique_ptr<WavDecoder> d(new WavDecoder);
        bool haveFormat = false;
        const uint8_t* p = file->data();
        const uint64_t size = file->size();
        // Chunks: "fmt " says what the samples are, "data" holds them; others are skipped.
        for (uint64_t at = 12; at + 8 <= size;) {
            const uint32_t length = le32(p + at + 4);
            const uint64_t body = at + 8;
            const uint64_t available = std::min<uint64_t>(length, size - body);
            if (std::memcmp(p + at, "fmt ", 4) == 0 && available >= 16) {
                uint16_t tag = le16(p + body);
                d->m_channels = le16(p + body + 2);
                d->m_rate = le32(p + body + 4);
                d->m_bits = le16(p + body + 14);
                if (tag == kFormatExtensible && available >= 26)
                    tag = le16(p + body + 24); // the sub-format GUID starts with the plain format tag
                d->m_float = tag == kFormatFloat;
                haveFormat = tag == kFormatPcm || tag == kFormatFloat;
            } else if (std::memcmp(p + at, "data", 4) == 0 && haveFormat) {
                d->m_samples = p + body;
                d->m_bytes = available;
                break;
            }
            at = body + length + (length & 1);
        }
        const bool knownSamples =
            d->m_float ? d->m_bits == 32 : d->m_bits == 8 || d->m_bits == 16 || d->m_bits == 24 || d->m_bits == 32;
        if (!d->m_samples || !knownSamples || d->m_channels < 1 || d->m_channels > 2 || d->m_rate < 1000 ||
            d->m_rate > 384000)
            return nullptr;
        d->m_frameBytes = static_cast<size_t>(d->m_bits / 8) * d->m_channels;
        d->m_frames = d->m_bytes / d->m_frameBytes;
        if (d->m_frames == 0)
            return nullptr;
        d->m_file = std::move(file);
        d->m_block.resize(kBlockFrames * d->m_channels);
        return d;
    }

    long rate() const override { return static_cast<long>(m_rate); }
    int channels() const override { return m_channels; }

    bool nextFrame(const float*& samples, size_t& frames) override
    {
        if (m_position >= m_frames)
            return false;
        frames = static_cast<size_t>(std::min<uint64_t>(kBlockFrames, m_frames - m_position));
        const uint8_t* in = m_samples + m_position * m_frameBytes;
        for (size_t i = 0; i < frames * m_channels; ++i)
            m_block[i] = sample(in + i * (m_bits / 8));
        m_position += frames;
        samples = m_block.data();
        return true;
    }

    bool rewind() override
    {
        m_position = 0;
        return true;
    }

private:
    float sample(const uint8_t* p) const
    {
        switch (m_bits) {
        case 8:
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<int16_t>(le16(p)) / 32768.0f;
        case 24:
            return static_cast<int32_t>((p[0] << 8) | (p[1] << 16) | (static_cast<uint32_t>(p[2]) << 24)) /
                   2147483648.0f;
        default: {
            const uint32_t bits = le32(p);
            if (m_float) {
                float value;
                std::memcpy(&value, &bits, sizeof value);
                return value;
            }
            return static_cast<int32_t>(bits) / 2147483648.0f;
        }
        }
    }

    std::unique_ptr<FileBytes> m_file;
    const uint8_t* m_samples = nullptr;
    uint64_t m_bytes = 0;
    uint64_t m_frames = 0;
    uint64_t m_position = 0;
    size_t m_frameBytes = 0;
    uint32_t m_rate = 0;
    int m_channels = 0;
    int m_bits = 0;
    bool m_float = false;
    std::vector<float> m_block;
};

// An MP3 file: the clip decoder over the file's bytes, which live as long as it does.
class Mp3FileDecoder final : public Decoder {
public:
    static std::unique_ptr<Mp3FileDecoder> open(std::unique_ptr<FileBytes> file)
    {
        auto clip = Mp3Decoder::open(file->data(), file->size());
        if (!clip)
            return nullptr;
        std::unique_ptr<Mp3FileDecoder> d(new Mp3FileDecoder);
        d->m_file = std::move(file);
        d->m_clip = std::move(clip);
        return d;
    }

    long rate() const override { return m_clip->rate(); }
    int channels() const override { return m_clip->channels(); }
    bool nextFrame(const float*& samples, size_t& frames) override { return m_clip->nextFrame(samples, frames); }
    bool rewind() override { return m_clip->rewind(); }

private:
    Mp3FileDecoder() = default;
    std::unique_ptr<FileBytes> m_file;
    std::unique_ptr<Mp3Decoder> m_clip; // declared after m_file: destroyed before the bytes it reads
};

} // namespace

std::unique_ptr<Decoder> openFileDecoder(const char* path)
{
    auto file = FileBytes::open(path);
    if (!file)
        return nullptr;
    if (isWave(*file))
        return WavDecoder::open(std::move(file));
    return Mp3FileDecoder::open(std::move(file));
}

} // namespace qlaudio
