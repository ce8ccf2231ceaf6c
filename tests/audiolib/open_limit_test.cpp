// SPDX-License-Identifier: MIT
// A sound server that never answers an open must not freeze the caller: BASS_Init gives up after 2 s, the library
// stays usable, and the open that ends late closes its device again. The hang is simulated by a delayed open on
// SDL's file-writing driver.
#include "qlaudio.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsFor(const std::function<void()>& call)
{
    const auto start = Clock::now();
    call();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string diskFile(const std::string& tag)
{
    return testing::TempDir() + "qlaudio-limit-" + std::to_string(getpid()) + "-" + tag + ".raw";
}

// The backend is idle again once a real device can be listed.
bool waitUntilAnswering(int timeoutMs = 10000)
{
    QlDeviceInfo info{};
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!BASS_GetDeviceInfo(1, &info)) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

uintmax_t sizeOf(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

class OpenTimeLimit : public testing::Test {
protected:
    void TearDown() override
    {
        qlaudio_set_open_delay_for_test(0);
        waitUntilAnswering();
        BASS_Free();
        for (const auto& path : m_files)
            std::remove(path.c_str());
    }

    void useDiskFile(const std::string& tag)
    {
        m_files.push_back(diskFile(tag));
        setenv("SDL_DISKAUDIOFILE", m_files.back().c_str(), 1);
    }

private:
    std::vector<std::string> m_files;
};

TEST_F(OpenTimeLimit, HungOpenGivesUpAndItsLateDeviceIsClosed)
{
    const auto& bytes = qltest::clip("tone_440");
    useDiskFile("late");
    qlaudio_set_open_delay_for_test(4000);
    int result = -1;
    const double initSeconds = secondsFor([&] { result = BASS_Init(1, 44100, 0, nullptr, nullptr); });
    EXPECT_EQ(result, 0);
    EXPECT_GE(initSeconds, 1.5);
    EXPECT_LT(initSeconds, 3.0) << "BASS_Init waited past its limit";

    // While the open still hangs: nothing is open, every call answers at once, the silent device works.
    EXPECT_EQ(BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0), 0u);
    EXPECT_LT(secondsFor([&] { result = BASS_Free(); }), 1.0);
    EXPECT_EQ(result, 0);
    EXPECT_LT(secondsFor([&] { result = BASS_Init(1, 44100, 0, nullptr, nullptr); }), 1.0);
    EXPECT_EQ(result, 0) << "a second open behind the hung one";
    QlDeviceInfo info{};
    EXPECT_TRUE(BASS_GetDeviceInfo(0, &info));
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    const QlStream silent = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0);
    EXPECT_NE(silent, 0u);
    EXPECT_TRUE(BASS_Free());
    EXPECT_EQ(qlaudio_open_devices(), 0u);

    // The late open did open its device, and closed it again: the file it wrote stops growing.
    qlaudio_set_open_delay_for_test(0);
    ASSERT_TRUE(waitUntilAnswering());
    const std::string lateFile = diskFile("late");
    EXPECT_TRUE(std::filesystem::exists(lateFile)) << "the delayed open never reached the device";
    EXPECT_EQ(qlaudio_open_devices(), 0u) << "the late device was left open";
    const auto before = sizeOf(lateFile);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sizeOf(lateFile), before) << "the late device still plays";

    // And the library is fully usable again.
    useDiskFile("after");
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(qlaudio_open_devices(), 1u);
    const QlStream h = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0);
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(BASS_ChannelPlay(h, 1));
    EXPECT_TRUE(qltest::waitForFrames(h, 4410));
    EXPECT_TRUE(BASS_Free());
    EXPECT_EQ(qlaudio_open_devices(), 0u);
}

TEST_F(OpenTimeLimit, FreeDuringOpenDiscardsIt)
{
    useDiskFile("discard");
    qlaudio_set_open_delay_for_test(800);
    std::atomic<int> result{-1};
    std::thread opener([&] { result = BASS_Init(1, 44100, 0, nullptr, nullptr); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(BASS_Init(0, 44100, 0, nullptr, nullptr)) << "a device while another is being opened";
    int freed = -1;
    EXPECT_LT(secondsFor([&] { freed = BASS_Free(); }), 0.5);
    EXPECT_EQ(freed, 0) << "no device was open yet";
    opener.join();
    EXPECT_EQ(result.load(), 0) << "the open given up by BASS_Free still succeeded";
    EXPECT_EQ(qlaudio_open_devices(), 0u);
    const auto& bytes = qltest::clip("tone_440");
    EXPECT_EQ(BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0), 0u);

    qlaudio_set_open_delay_for_test(0);
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    EXPECT_TRUE(BASS_Free());
    EXPECT_EQ(qlaudio_open_devices(), 0u);
}

// Four threads switch devices, list them and play while every open hangs for a random time, some past the limit.
// No call may block past the limit, and once the opens are done at most the library's own device is open.
TEST_F(OpenTimeLimit, CallsDuringHangingOpensStayBounded)
{
    useDiskFile("hammer");
    const auto& bytes = qltest::clip("tone_440");
    std::atomic<bool> stop{false};
    std::atomic<double> longest{0.0};
    auto worker = [&](unsigned seed) {
        std::mt19937 rng(seed);
        while (!stop.load()) {
            if (seed == 1)
                qlaudio_set_open_delay_for_test(rng() % 3000);
            QlDeviceInfo info{};
            const double took = secondsFor([&] {
                switch (rng() % 5) {
                case 0:
                    BASS_Init(static_cast<int32_t>(rng() % 3) - 1, 44100, 0, nullptr, nullptr);
                    break;
                case 1:
                    BASS_Free();
                    break;
                case 2:
                    BASS_GetDeviceInfo(rng() % 3, &info);
                    break;
                case 3: {
                    const QlStream h = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0);
                    BASS_ChannelPlay(h, 1);
                    BASS_StreamFree(h);
                    break;
                }
                default:
                    qlaudio_period();
                    qlaudio_rate();
                    break;
                }
            });
            double seen = longest.load();
            while (took > seen && !longest.compare_exchange_weak(seen, took)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 50));
        }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 1; i <= 4; ++i)
        threads.emplace_back(worker, i);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_LT(longest.load(), 3.0) << "a call blocked past the limit";

    qlaudio_set_open_delay_for_test(0);
    ASSERT_TRUE(waitUntilAnswering());
    EXPECT_LE(qlaudio_open_devices(), 1u);
    BASS_Free();
    EXPECT_EQ(qlaudio_open_devices(), 0u) << "a device outlived every BASS_Free";
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(qlaudio_open_devices(), 1u);
    EXPECT_TRUE(BASS_Free());
}

} // namespace
