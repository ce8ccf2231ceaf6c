// SPDX-License-Identifier: MIT
#include "qlaudio.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct ClipCase {
    const char* name;
    uint32_t rate;
    uint32_t channels;
    int64_t frames; // sample frames its MPEG frames hold
};

const ClipCase kClips[] = {
#include "fixtures.inc"
};

class DecodeEveryVariant : public testing::TestWithParam<ClipCase> {};

// Every variant plays whole and nothing more: what its frames hold less the codec delay and padding, at its own rate
// and, converted, at the device's. The decoder has already rewound once when the count starts (after checking the
// first frames), so the counts hold for a restart as well.
TEST_P(DecodeEveryVariant, YieldsEverySampleOfSound)
{
    const ClipCase& c = GetParam();
    const auto& bytes = qltest::clip(c.name);
    uint32_t rate = 0, channels = 0;
    const int64_t own = qlaudio_decode(bytes.data(), bytes.size(), 0, &rate, &channels);
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(channels, c.channels);
    EXPECT_EQ(own, c.frames);

    const int64_t atDevice = qlaudio_decode(bytes.data(), bytes.size(), 44100, nullptr, nullptr);
    const double expected = static_cast<double>(own) * 44100.0 / c.rate;
    EXPECT_NEAR(static_cast<double>(atDevice), expected, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodeEveryVariant, testing::ValuesIn(kClips),
                         [](const testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

// Where the tone sits in what a play yields. The fixtures are a sine starting at phase 0 at -10 dBFS, so it passes
// -40 dBFS at its second sample. With an info frame it starts and ends exactly where it went into the encoder; without
// one the encoder's delay of 576 samples stays in front of it.
TEST(DecodedSamples, ToneSitsWhereTheEncoderPutIt)
{
    struct Case {
        const char* clip;
        size_t firstLoud; // first sample above -40 dBFS
        size_t endLoud;   // one past the last
    };
    const Case cases[] = {
        {"info_frame", 1, 13230},
        {"xing_vbr", 1, 13230},
        {"mpeg1_stereo_44k", 576 + 1, 576 + 13230},
        {"leading_zeros", 576 + 1, 576 + 13230},
        {"mpeg2_mono_22k_crc", 576 + 1, 576 + 6615},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        const auto& bytes = qltest::clip(c.clip);
        const int64_t n = qlaudio_decode(bytes.data(), bytes.size(), 0, nullptr, nullptr);
        ASSERT_GT(n, 0);
        std::vector<float> stereo(2 * static_cast<size_t>(n) + 2, 7.0f);
        ASSERT_EQ(qlaudio_decode_samples(bytes.data(), bytes.size(), 0, stereo.data(), static_cast<uint64_t>(n)), n);
        EXPECT_EQ(stereo[2 * static_cast<size_t>(n)], 7.0f) << "wrote past the capacity";
        size_t first = 0, end = 0;
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
            if (std::fabs(stereo[2 * i]) > 0.01f) {
                first = first ? first : i;
                end = i + 1;
            }
        }
        EXPECT_NEAR(static_cast<double>(first), static_cast<double>(c.firstLoud), 2.0);
        EXPECT_NEAR(static_cast<double>(end), static_cast<double>(c.endLoud), 2.0);
    }
}

struct Refusal {
    const char* name;
    int mem;
    std::vector<uint8_t> bytes;
    bool nullPointer;
    uint64_t length; // 0 = bytes.size()
};

std::vector<uint8_t> randomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

std::vector<Refusal> refusals()
{
    const auto& good = qltest::clip("mpeg1_stereo_44k");
    std::vector<Refusal> r;
    for (unsigned seed = 1; seed <= 20; ++seed)
        r.push_back({"garbage", 1, randomBytes(4096 * seed, seed), false, 0});
    r.push_back({"big_garbage", 1, randomBytes(8 << 20, 99), false, 0});
    r.push_back({"zeros", 1, std::vector<uint8_t>(64 * 1024, 0), false, 0});
    r.push_back({"text", 1, std::vector<uint8_t>(5000, 'a'), false, 0});
    r.push_back({"truncated_header", 1, {good.begin(), good.begin() + 3}, false, 0});
    r.push_back({"one_header_only", 1, {good.begin(), good.begin() + 40}, false, 0});
    r.push_back({"tag_without_audio", 1, {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false,
                 0});
    r.push_back({"empty", 1, {}, false, 0});
    r.push_back({"negative_length", 1, good, false, static_cast<uint64_t>(int64_t{-1})});
    r.push_back({"most_negative_length", 1, good, false, static_cast<uint64_t>(int64_t{INT32_MIN})});
    r.push_back({"null_pointer", 1, {}, true, 1000});
    // mem 0 takes a zero-terminated path.
    auto path = [](const std::string& text) {
        return std::vector<uint8_t>(text.c_str(), text.c_str() + text.size() + 1);
    };
    r.push_back({"missing_file", 0, path("/nonexistent/tone.wav"), false, 0});
    r.push_back({"file_that_is_not_audio", 0, path(QL_FIXTURE_DIR "/make_fixtures.sh"), false, 0});
    r.push_back({"folder", 0, path(QL_FIXTURE_DIR), false, 0});
    r.push_back({"mem_two", 2, good, false, 0});
    return r;
}

// Data that is not MP3 gives handle 0 and never crashes; the silent device needs no sound system.
TEST(RefusedData, GivesHandleZero)
{
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    const auto& good = qltest::clip("mpeg1_stereo_44k");
    const QlStream control = BASS_StreamCreateFile(1, good.data(), 0, good.size(), 0);
    EXPECT_NE(control, 0u) << "a real clip must be accepted on the silent device";
    for (const Refusal& c : refusals()) {
        const void* data = c.nullPointer ? nullptr : c.bytes.data();
        const uint64_t length = c.length ? c.length : c.bytes.size();
        EXPECT_EQ(BASS_StreamCreateFile(c.mem, data, 0, length, 0), 0u) << c.name << " " << c.bytes.size();
    }
    EXPECT_EQ(qlaudio_live_streams(), 1u);
    BASS_Free();
}

} // namespace
