// SPDX-License-Identifier: MIT
// On the private PipeWire server with three null sinks: the names the user picks from, and sound on the picked sink.
#include "qlaudio.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* const kSinks[] = {"Speakers One", "Headset (USB) [2]", "Loopback Three"};

class PipeWire : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("PULSE_SERVER") || !std::getenv("XDG_RUNTIME_DIR")) {
            if (std::getenv("QL_NO_SERVICES") && std::string(std::getenv("QL_NO_SERVICES")) == "1")
                GTEST_SKIP() << "no sound server (QL_NO_SERVICES=1)";
            FAIL() << "PULSE_SERVER / XDG_RUNTIME_DIR not set: start the test services (./test.sh)";
        }
    }

    // Device numbers by name, as the program's device list would show them.
    static std::map<std::string, int> devices()
    {
        std::map<std::string, int> out;
        QlDeviceInfo info{};
        for (uint32_t i = 1; i <= 128; ++i) {
            if (BASS_GetDeviceInfo(i, &info))
                out[info.name] = static_cast<int>(i);
        }
        return out;
    }
};

TEST_F(PipeWire, ListsEverySinkByItsDescription)
{
    const auto listed = devices();
    for (const char* name : kSinks)
        EXPECT_TRUE(listed.count(name)) << "missing sink " << name;
    QlDeviceInfo info{};
    EXPECT_FALSE(BASS_GetDeviceInfo(static_cast<uint32_t>(listed.size()) + 1, &info)) << "numbers end at the last";
    ASSERT_TRUE(BASS_GetDeviceInfo(1, &info));
    if (!std::getenv("SDL_AUDIODRIVER")) {
        EXPECT_STREQ(info.driver, "pipewire") << "the native PipeWire driver is preferred when none is chosen";
    }
}

// Records a sink's monitor in the background: parec piped through head -c, which flushes what parec buffered.
class MonitorCapture {
public:
    MonitorCapture(const std::string& sink, double seconds)
        : m_path(testing::TempDir() + "qlaudio-" + std::to_string(getpid()) + "-" + sink + ".raw")
    {
        const size_t bytes = static_cast<size_t>(seconds * 48000) * 4;
        const std::string cmd = "parec --latency-msec=10 -d " + sink
            + ".monitor --format=s16le --rate=48000 --channels=2 --raw | head -c " + std::to_string(bytes) + " > '"
            + m_path + "' 2>/dev/null";
        m_pipe = popen(cmd.c_str(), "r");
    }
    ~MonitorCapture() { std::remove(m_path.c_str()); }

    std::vector<float> finish()
    {
        if (m_pipe)
            pclose(m_pipe);
        m_pipe = nullptr;
        std::ifstream in(m_path, std::ios::binary);
        std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
        std::vector<float> left(raw.size() / 4);
        for (size_t i = 0; i < left.size(); ++i) {
            int16_t s = 0;
            std::memcpy(&s, raw.data() + 4 * i, 2);
            left[i] = s / 32768.0f;
        }
        return left;
    }

private:
    std::string m_path;
    FILE* m_pipe = nullptr;
};

TEST_F(PipeWire, ClipIsHeardOnThePickedSinkOnly)
{
    const auto listed = devices();
    ASSERT_TRUE(listed.count(kSinks[1])) << "the sound server's sinks are not listed";
    MonitorCapture picked("sink2", 2.0), other("sink1", 2.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(BASS_Init(listed.at(kSinks[1]), 44100, 0, nullptr, nullptr));
    const auto& bytes = qltest::clip("tone_440");
    const QlStream h = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0);
    ASSERT_NE(h, 0u);
    BASS_ChannelPlay(h, 1);
    BASS_ChannelSetAttribute(h, QLAUDIO_ATTRIB_VOLUME, 1.0f);
    EXPECT_TRUE(qltest::waitUntilFinished(h));
    const auto heard = picked.finish();
    const auto silent = other.finish();
    BASS_Free();
    ASSERT_GT(heard.size(), 48000u);
    const double onPicked = qltest::tonePower(heard.data(), heard.size(), 440, 48000);
    const double onOther = qltest::tonePower(silent.data(), silent.size(), 440, 48000);
    EXPECT_GT(qltest::rms(heard.data(), heard.size()), 0.05);
    EXPECT_LT(qltest::rms(silent.data(), silent.size()), 1e-3);
    EXPECT_GT(onPicked, 1000 * (onOther + 1e-12));
}

} // namespace
