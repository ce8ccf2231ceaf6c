// SPDX-License-Identifier: MIT
// The monitor's feed between two device threads on clocks of their own: frames in order, a bounded delay, silence
// (never old or torn frames) when it runs dry.
#include "monitor_feed.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qlaudio::MonitorFeed;

constexpr size_t kPeriod = 4;

// Frames numbered from `first` on both channels (left n, right -n), so that order and tearing show.
std::vector<float> numbered(float first, size_t frames)
{
    std::vector<float> out;
    for (size_t i = 0; i < frames; ++i) {
        out.push_back(first + static_cast<float>(i));
        out.push_back(-(first + static_cast<float>(i)));
    }
    return out;
}

// The left channel of those frames.
std::vector<float> range(float first, size_t frames)
{
    std::vector<float> left;
    for (size_t i = 0; i < frames; ++i)
        left.push_back(first + static_cast<float>(i));
    return left;
}

std::vector<float> readLeft(MonitorFeed& feed, size_t frames, size_t backlog = 3 * kPeriod)
{
    std::vector<float> stereo(2 * frames, 99.0f);
    feed.read(stereo.data(), frames, kPeriod, backlog);
    std::vector<float> left;
    for (size_t i = 0; i < frames; ++i) {
        EXPECT_EQ(stereo[2 * i + 1], -stereo[2 * i]) << "a torn frame";
        left.push_back(stereo[2 * i]);
    }
    return left;
}

TEST(MonitorFeed, SilenceUntilACushionIsThereThenEveryFrameInOrder)
{
    MonitorFeed feed(64);
    feed.write(numbered(1, kPeriod).data(), kPeriod);
    EXPECT_EQ(readLeft(feed, kPeriod), std::vector<float>(kPeriod, 0.0f)) << "one period is no cushion";
    feed.write(numbered(5, kPeriod).data(), kPeriod);
    EXPECT_EQ(readLeft(feed, kPeriod), range(1, kPeriod));
    for (float next = 9; next < 40; next += kPeriod) {
        feed.write(numbered(next, kPeriod).data(), kPeriod);
        EXPECT_EQ(readLeft(feed, kPeriod), range(next - kPeriod, kPeriod)) << "one period behind, no gap";
    }
}

TEST(MonitorFeed, ASlowerReaderStaysWithinTheBacklog)
{
    MonitorFeed feed(64);
    float next = 1;
    for (int round = 0; round < 20; ++round) {
        // Three periods written for each two read: the reader's device runs slower.
        for (int w = 0; w < 3; ++w, next += kPeriod)
            feed.write(numbered(next, kPeriod).data(), kPeriod);
        readLeft(feed, kPeriod);
        readLeft(feed, kPeriod);
        EXPECT_LE(feed.queued(), 3 * kPeriod);
    }
    // What it hears is the newest: the frames just before the last written.
    const auto left = readLeft(feed, kPeriod);
    EXPECT_EQ(left.back(), next - 1 - static_cast<float>(feed.queued()));
}

TEST(MonitorFeed, ARunDryGivesSilenceAndAStoppedReaderNeverLosesWhatItHasNotRead)
{
    MonitorFeed feed(8);
    feed.write(numbered(1, 8).data(), 8);
    feed.write(numbered(100, 8).data(), 8); // full: dropped, the unread frames stay
    EXPECT_EQ(readLeft(feed, kPeriod, 8), range(1, kPeriod));
    EXPECT_EQ(readLeft(feed, kPeriod, 8), range(5, kPeriod));
    EXPECT_EQ(readLeft(feed, kPeriod, 8), std::vector<float>(kPeriod, 0.0f)) << "dry";
    feed.write(numbered(9, kPeriod).data(), kPeriod);
    EXPECT_EQ(readLeft(feed, kPeriod, 8), std::vector<float>(kPeriod, 0.0f)) << "still no cushion";
    feed.write(numbered(13, kPeriod).data(), kPeriod);
    EXPECT_EQ(readLeft(feed, kPeriod, 8), range(9, kPeriod));
}

} // namespace
