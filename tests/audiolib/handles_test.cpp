// SPDX-License-Identifier: MIT
#include "qlaudio.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Adds up the results of five calls on one handle, so a sum of 0 shows that every call refused it;
// the free comes last so that the other calls still see the handle.
int callAll(QlStream h)
{
    return BASS_ChannelPlay(h, 1) + BASS_ChannelPlay(h, 0) + BASS_ChannelStop(h)
        + BASS_ChannelSetAttribute(h, QLAUDIO_ATTRIB_VOLUME, 0.5f) + BASS_StreamFree(h);
}

TEST(Handles, ZeroStaleAndFreedHandlesDoNothing)
{
    const auto& bytes = qltest::clip("tone_440");
    EXPECT_EQ(callAll(0), 0);
    // With no device open, even a good clip gets handle 0.
    EXPECT_EQ(BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0), 0u) << "no device open";

    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    // Only one device can be open at a time, so a second init fails while the first is still open.
    EXPECT_FALSE(BASS_Init(0, 44100, 0, nullptr, nullptr)) << "a second device while one is open";
    const QlStream first = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0);
    ASSERT_NE(first, 0u);
    // first + 1 has not been created yet at this point, so it stands for a handle that was never
    // handed out.
    EXPECT_EQ(callAll(first + 1), 0) << "a handle never given out";
    EXPECT_TRUE(BASS_ChannelPlay(first, 1));
    EXPECT_TRUE(BASS_StreamFree(first));
    EXPECT_EQ(callAll(first), 0) << "a freed handle";

    const QlStream second = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0);
    // A freed handle's value is never given out again, so a stale copy of `first` can never reach
    // `second`'s stream.
    EXPECT_GT(second, first) << "handles are never reused";
    EXPECT_EQ(callAll(first), 0);
    EXPECT_TRUE(BASS_Free());
    // `second` was never freed one by one, yet after BASS_Free it is refused like a freed handle.
    EXPECT_EQ(callAll(second), 0) << "BASS_Free releases every stream";
    EXPECT_EQ(qlaudio_live_streams(), 0u);
    // With the device already closed, freeing again fails.
    EXPECT_FALSE(BASS_Free());
}

TEST(Handles, FailedInitLeavesNoDevice)
{
    const auto& bytes = qltest::clip("tone_440");
    // Out-of-range device numbers fail without leaving a device open, which is why the create
    // below still gets 0.
    EXPECT_FALSE(BASS_Init(99, 44100, 0, nullptr, nullptr));
    EXPECT_FALSE(BASS_Init(-2, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0), 0u);
    QlDeviceInfo info{};
    EXPECT_FALSE(BASS_GetDeviceInfo(99, &info));
    ASSERT_TRUE(BASS_GetDeviceInfo(0, &info));
    EXPECT_STREQ(info.name, "No sound");
}

// Eight threads fire every call at a shared pool of handles, freeing and recreating each other's streams, while the
// device mixes; one thread also closes and reopens the device. Afterwards every stream that exists has a handle that
// was given out, and freeing all given handles leaves none behind.
TEST(Handles, EightThreadsHammering)
{
    // The file name carries the process id so that runs at the same time do not write to the same
    // file.
    const std::string out = testing::TempDir() + "qlaudio-hammer-" + std::to_string(getpid()) + ".raw";
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    const char* clips[] = {"tone_440", "mpeg25_stereo_11k", "mpeg2_mono_22k_crc", "xing_vbr"};

    // The slots are shared without locks. A handle loaded here may already have been freed or
    // replaced by another thread, and such stale handles are what the calls must survive.
    std::array<std::atomic<QlStream>, 6> pool{};
    std::mutex givenMutex;
    std::vector<QlStream> given;
    std::atomic<bool> stop{false};
    auto worker = [&](unsigned seed) {
        std::mt19937 rng(seed);
        // Each thread keeps its own created handles and merges them into `given` under the mutex
        // only once, after its loop ends.
        std::vector<QlStream> mine;
        while (!stop.load()) {
            auto& slot = pool[rng() % pool.size()];
            const QlStream h = slot.load();
            switch (rng() % 8) {
            case 0: {
                const auto& bytes = qltest::clip(clips[rng() % 4]);
                const QlStream made = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0);
                if (made) {
                    mine.push_back(made);
                    slot.store(made);
                }
                break;
            }
            case 1: BASS_ChannelPlay(h, rng() % 2); break;
            case 2: BASS_ChannelStop(h); break;
            case 3: BASS_ChannelSetAttribute(h, QLAUDIO_ATTRIB_VOLUME, static_cast<float>(rng() % 100) / 100.0f); break;
            case 4: BASS_StreamFree(h); break;
            case 5: BASS_ChannelPlay(h, 1); BASS_ChannelSetAttribute(h, QLAUDIO_ATTRIB_VOLUME, 0.3f); break;
            case 6: qlaudio_channel_playing(h); break;
            default:
                // Only the thread with seed 1 reopens the device, on about 1 in 50 of its default
                // draws. Every stream dies then, so the handles in the pool go stale.
                if (seed == 1 && rng() % 50 == 0) {
                    BASS_Free();
                    BASS_Init(1, 44100, 0, nullptr, nullptr);
                }
                break;
            }
        }
        std::lock_guard lock(givenMutex);
        given.insert(given.end(), mine.begin(), mine.end());
    };
    std::vector<std::thread> threads;
    for (unsigned i = 1; i <= 8; ++i)
        threads.emplace_back(worker, i);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    stop = true;
    for (auto& t : threads)
        t.join();

    const std::set<QlStream> unique(given.begin(), given.end());
    EXPECT_EQ(unique.size(), given.size()) << "a handle was given out twice";
    EXPECT_GT(given.size(), 100u);
    // Every live stream came from a successful create, so there can be no more of them than
    // handles given out.
    EXPECT_LE(qlaudio_live_streams(), given.size());
    // Some of these handles are already freed or dead after a device reopen; freeing them must
    // simply do nothing.
    for (QlStream h : given)
        BASS_StreamFree(h);
    EXPECT_EQ(qlaudio_live_streams(), 0u) << "a stream outlived every handle that named it";
    EXPECT_TRUE(BASS_Free());
    std::remove(out.c_str());
}

} // namespace
