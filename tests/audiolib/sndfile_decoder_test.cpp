// SPDX-License-Identifier: MIT
// The decoder of sound files on disk, made here with the usual encoders: every format read whole at its own rate and
// pitch, the contents deciding the format, a rewind in the middle, and files that are refused.
#include "sndfile_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Decoded {
    std::vector<float> left;
    uint64_t gaps = 0;
};

// Reads up to maxFrames frames (everything when 0), leaving out the silence handed out while the disk was behind.
Decoded readAll(qlaudio::SndfileDecoder& decoder, size_t maxFrames = 0)
{
    Decoded out;
    out.gaps = decoder.gaps();
    const float* samples = nullptr;
    size_t frames = 0;
    while ((maxFrames == 0 || out.left.size() < maxFrames) && decoder.nextFrame(samples, frames)) {
        const uint64_t gaps = decoder.gaps();
        if (gaps != out.gaps) {
            out.gaps = gaps;
            continue;
        }
        for (size_t i = 0; i < frames; ++i)
            out.left.push_back(samples[i * static_cast<size_t>(decoder.channels())]);
    }
    return out;
}

// Pitch from the rising zero crossings of the middle half.
double frequency(const std::vector<float>& left, long rate)
{
    const size_t from = left.size() / 4, to = left.size() * 3 / 4;
    int rising = 0;
    for (size_t i = from + 1; i < to; ++i)
        rising += left[i - 1] < 0.0f && left[i] >= 0.0f;
    return rising * static_cast<double>(rate) / static_cast<double>(to - from);
}

class Files : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("ql-sndfile-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs command with $D set to the test folder; the file it makes is the result.
    fs::path make(const std::string& name, const std::string& command)
    {
        const std::string line = "cd '" + m_dir.string() + "' && (" + command + ") >/dev/null 2>&1";
        EXPECT_EQ(std::system(line.c_str()), 0) << command;
        return m_dir / name;
    }

    fs::path m_dir;
};

struct Format {
    const char* name;
    const char* file;
    const char* command;
    long rate;
    int channels;
    double seconds;
    double frequency;
    double lengthSlack; // seconds the encoder may pad or trim
};

const Format kFormats[] = {
    {"wav_16bit_stereo", "a.wav", "sox -n -b 16 -r 44100 -c 2 a.wav synth 1.5 sine 440", 44100, 2, 1.5, 440, 0},
    {"wav_float_mono_8k", "a.wav", "sox -n -e floating-point -b 32 -r 8000 -c 1 a.wav synth 0.5 sine 300", 8000, 1, 0.5,
     300, 0},
    {"flac_mono_48k", "a.flac", "sox -n -r 48000 -c 1 a.flac synth 1.2 sine 1000", 48000, 1, 1.2, 1000, 0},
    {"ogg_vorbis", "a.ogg", "sox -n -b 16 -r 44100 -c 2 s.wav synth 1.5 sine 660 && oggenc -Q -o a.ogg s.wav", 44100, 2,
     1.5, 660, 0.01},
    {"opus", "a.opus", "sox -n -b 16 -r 48000 -c 2 s.wav synth 1.5 sine 880 && opusenc --quiet s.wav a.opus", 48000, 2,
     1.5, 880, 0.03},
    {"mp3", "a.mp3", "sox -n -b 16 -r 44100 -c 2 s.wav synth 1.5 sine 550 && lame --quiet s.wav a.mp3", 44100, 2, 1.5,
     550, 0.06},
    {"six_channels_keep_the_first_two", "a.wav", "sox -n -b 16 -r 44100 -c 6 a.wav synth 1 sine 440", 44100, 2, 1, 440,
     0},
    {"shorter_than_the_start_read_at_once", "a.wav", "sox -n -b 16 -r 44100 -c 1 a.wav synth 0.05 sine 2000", 44100, 1,
     0.05, 2000, 0},
    {"mp3_under_a_wav_name", "a.wav",
     "sox -n -b 16 -r 22050 -c 1 s.wav synth 1 sine 500 && lame --quiet s.wav a.mp3 && mv a.mp3 a.wav", 22050, 1, 1,
     500, 0.1},
    {"long_enough_for_many_chunks", "a.flac", "sox -n -r 44100 -c 2 a.flac synth 4 sine 330", 44100, 2, 4, 330, 0},
};

class EveryFormat : public Files, public testing::WithParamInterface<Format> {};

TEST_P(EveryFormat, ReadsWholeAtItsRateAndPitch)
{
    const Format& f = GetParam();
    const fs::path path = make(f.file, f.command);
    auto decoder = qlaudio::SndfileDecoder::open(path.c_str());
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->rate(), f.rate);
    EXPECT_EQ(decoder->channels(), f.channels);

    const Decoded d = readAll(*decoder);
    EXPECT_NEAR(static_cast<double>(d.left.size()) / f.rate, f.seconds, f.lengthSlack + 1e-4);
    EXPECT_NEAR(frequency(d.left, f.rate), f.frequency, f.frequency * 0.01);
    const float* samples = nullptr;
    size_t frames = 0;
    EXPECT_FALSE(decoder->nextFrame(samples, frames)); // stays at its end
}

INSTANTIATE_TEST_SUITE_P(Files, EveryFormat, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

// A rewind at any point starts the very same samples again: from the start, inside the head, deep in the ring.
TEST_F(Files, RewindStartsTheSameSamplesAgain)
{
    const fs::path path = make("a.wav", "sox -n -b 16 -r 44100 -c 1 a.wav synth 3 sine 440 sine 443");
    auto reference = qlaudio::SndfileDecoder::open(path.c_str());
    ASSERT_TRUE(reference);
    const std::vector<float> whole = readAll(*reference).left;
    ASSERT_EQ(whole.size(), 3u * 44100u);

    for (size_t stopAfter : {size_t{1}, size_t{4410}, size_t{80000}, whole.size()}) {
        SCOPED_TRACE(stopAfter);
        auto decoder = qlaudio::SndfileDecoder::open(path.c_str());
        readAll(*decoder, stopAfter);
        ASSERT_TRUE(decoder->rewind());
        EXPECT_TRUE(readAll(*decoder).left == whole);
        ASSERT_TRUE(decoder->rewind()); // and again, after its end
        EXPECT_TRUE(readAll(*decoder).left == whole);
    }
}

TEST_F(Files, RefusesWhatIsNotAudio)
{
    const struct {
        const char* name;
        const char* command;
    } cases[] = {
        {"a.mp3", "echo 'not a sound' > a.mp3"},
        {"empty.wav", ": > empty.wav"},
        {"no_samples.wav", "sox -n -b 16 -r 44100 -c 1 no_samples.wav trim 0 0"},
        {"folder.wav", "mkdir folder.wav"},
        {"random.ogg", "head -c 65536 /dev/urandom > random.ogg"},
        {"missing.wav", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = make(c.name, c.command);
        EXPECT_FALSE(qlaudio::SndfileDecoder::open(path.c_str()));
    }
    EXPECT_FALSE(qlaudio::SndfileDecoder::open(nullptr));
}

} // namespace
