// SPDX-License-Identifier: MIT
// What the library hands the device, as SDL's disk driver writes it: float stereo at 44.1 kHz.
#include "qlaudio.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kRate = 44100.0;

QlStream create(const std::string& name)
{
    const auto& bytes = qltest::clip(name);
    return BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0);
}

// Opens the disk device, runs the actions, closes it and returns the output's left channel.
std::vector<float> capture(const std::function<void()>& actions)
{
    static int run = 0;
    const std::string path =
        testing::TempDir() + "qlaudio-disk-" + std::to_string(getpid()) + "-" + std::to_string(++run) + ".raw";
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    if (!BASS_Init(1, 44100, 0, nullptr, nullptr)) {
        ADD_FAILURE() << "the disk device did not open";
        return {};
    }
    actions();
    // A few more periods so that the end of the clip reaches the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    BASS_Free();
    std::ifstream in(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
    std::remove(path.c_str());
    std::vector<float> stereo(raw.size() / sizeof(float));
    std::memcpy(stereo.data(), raw.data(), stereo.size() * sizeof(float));
    return qltest::leftChannel(stereo);
}

struct ToneCase {
    const char* clip;
    double freq;
};

class DiskOutputRate : public testing::TestWithParam<ToneCase> {};

// Each rate and channel layout comes out whole at the device rate with its pitch unchanged.
TEST_P(DiskOutputRate, PlaysWholeAtItsPitch)
{
    const ToneCase& c = GetParam();
    const auto& bytes = qltest::clip(c.clip);
    uint32_t rate = 0;
    const int64_t frames = qlaudio_decode(bytes.data(), bytes.size(), 0, &rate, nullptr);
    QlStream h = 0;
    const auto out = capture([&] {
        h = create(c.clip);
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(BASS_ChannelPlay(h, 1));
        ASSERT_TRUE(qltest::waitUntilFinished(h));
    });
    const auto [first, last] = qltest::soundingRange(out);
    ASSERT_GT(last, first);
    // The encoder's delay and end padding put up to about two frames of near-silence around the tone.
    const double expected = static_cast<double>(frames) * kRate / rate;
    EXPECT_NEAR(static_cast<double>(last - first), expected, 2.2 * 1152 * kRate / rate);
    const float* middle = out.data() + first + (last - first) / 4;
    const size_t n = (last - first) / 2;
    const double at = qltest::tonePower(middle, n, c.freq, kRate);
    EXPECT_GT(at, 100 * qltest::tonePower(middle, n, c.freq * 1.25, kRate));
    EXPECT_GT(at, 100 * qltest::tonePower(middle, n, c.freq * 0.8, kRate));
}

INSTANTIATE_TEST_SUITE_P(Rates, DiskOutputRate,
                         testing::Values(ToneCase{"mpeg1_stereo_44k", 440}, ToneCase{"mpeg2_mono_22k_crc", 660},
                                         ToneCase{"mpeg25_stereo_11k", 330}, ToneCase{"mpeg2_mono_16k", 550},
                                         ToneCase{"mpeg2_stereo_24k", 770}),
                         [](const testing::TestParamInfo<ToneCase>& info) { return std::string(info.param.clip); });

double playedLevel(float volume)
{
    const auto out = capture([&] {
        const QlStream h = create("tone_440");
        BASS_ChannelSetAttribute(h, QLAUDIO_ATTRIB_VOLUME, volume);
        BASS_ChannelPlay(h, 1);
        qltest::waitUntilFinished(h);
    });
    const auto [first, last] = qltest::soundingRange(out);
    const size_t quarter = (last - first) / 4;
    return qltest::rms(out.data() + first + quarter, 2 * quarter);
}

TEST(DiskOutput, HalfVolumeIsSixDecibelsDown)
{
    const double full = playedLevel(1.0f);
    const double half = playedLevel(0.5f);
    ASSERT_GT(full, 0.05);
    EXPECT_NEAR(20.0 * std::log10(half / full), -6.02, 0.2);
}

// The player's order: play first, volume right after. The level must be the new one within a few milliseconds.
TEST(DiskOutput, VolumeSetDuringPlayTakesEffectAtOnce)
{
    QlStream h = 0;
    uint64_t changedAt = 0;
    const auto out = capture([&] {
        h = create("tone_440");
        BASS_ChannelPlay(h, 1);
        ASSERT_TRUE(qltest::waitForFrames(h, 8000));
        BASS_ChannelSetAttribute(h, QLAUDIO_ATTRIB_VOLUME, 0.25f);
        changedAt = qlaudio_channel_frames(h);
        qltest::waitUntilFinished(h);
    });
    const auto [first, last] = qltest::soundingRange(out);
    const size_t window = 2048;
    const double before = qltest::rms(out.data() + first + 4000, window);
    const double after = qltest::rms(out.data() + first + changedAt + 2048, window);
    EXPECT_NEAR(after / before, 0.25, 0.02);
}

// A second clip cuts the first off: once the second is heard, the first one's pitch is gone.
TEST(DiskOutput, SecondPlayCutsTheFirstOff)
{
    const auto out = capture([&] {
        const QlStream low = create("tone_440");
        BASS_ChannelPlay(low, 1);
        ASSERT_TRUE(qltest::waitForFrames(low, 6000));
        BASS_ChannelStop(low);
        BASS_StreamFree(low);
        const QlStream high = create("tone_1000");
        BASS_ChannelPlay(high, 1);
        ASSERT_TRUE(qltest::waitUntilFinished(high));
    });
    const auto [first, last] = qltest::soundingRange(out);
    // The last 0.3 s of sound belongs to the second clip alone (the first would have run 0.4 s longer).
    const size_t n = static_cast<size_t>(0.3 * kRate);
    ASSERT_GT(last - first, n);
    const float* tail = out.data() + last - n;
    const double high = qltest::tonePower(tail, n, 1000, kRate);
    const double low = qltest::tonePower(tail, n, 440, kRate);
    EXPECT_GT(high, 1e-4);
    EXPECT_LT(low, high * 1e-3);
}

TEST(DiskOutput, StopGivesSilenceAndRestartPlaysFromTheStart)
{
    const auto& bytes = qltest::clip("tone_440");
    const auto whole = static_cast<double>(qlaudio_decode(bytes.data(), bytes.size(), 44100, nullptr, nullptr));
    uint64_t stoppedAt = 0, restartedAt = 0, endedAt = 0;
    const auto out = capture([&] {
        const QlStream h = create("tone_440");
        BASS_ChannelPlay(h, 1);
        ASSERT_TRUE(qltest::waitForFrames(h, 10000));
        BASS_ChannelStop(h);
        stoppedAt = qlaudio_channel_frames(h);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(qlaudio_channel_frames(h), stoppedAt) << "a stopped stream went on";
        EXPECT_FALSE(qlaudio_channel_playing(h));
        EXPECT_TRUE(BASS_ChannelPlay(h, 0)) << "a stopped stream stays allocated";
        ASSERT_TRUE(qltest::waitForFrames(h, stoppedAt + 5000));
        restartedAt = qlaudio_channel_frames(h);
        BASS_ChannelPlay(h, 1);
        ASSERT_TRUE(qltest::waitUntilFinished(h));
        endedAt = qlaudio_channel_frames(h);
    });
    // The restart plays the whole clip again (give or take the period that was being mixed when it came).
    EXPECT_NEAR(static_cast<double>(endedAt - restartedAt), whole, 1024);
    // While stopped the device got silence: a gap of about the 50 ms wait inside the sound.
    const auto [first, last] = qltest::soundingRange(out);
    size_t longestGap = 0, gap = 0;
    for (size_t i = first; i <= last; ++i) {
        gap = std::fabs(out[i]) < 1e-6f ? gap + 1 : 0;
        longestGap = std::max(longestGap, gap);
    }
    EXPECT_GT(longestGap, static_cast<size_t>(0.04 * kRate));
}

} // namespace
