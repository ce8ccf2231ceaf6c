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
        const std::string cmd = "parec --latency-msec=10 -d " + sink +
                                ".monitor --format=s16le --rate=48000 --channels=2 --raw | head -c " +
                                std::to_string(bytes) + " > '" + m_path + "' 2>/dev/null";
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

// The state of this process's output stream node on the server ("running", "idle", ...), or "" when it has none.
std::string streamNodeState()
{
    const std::string cmd =
        "pw-dump 2>/dev/null | /usr/bin/python3 -c '"
        "import json, sys\n"
        "objs = json.load(sys.stdin)\n"
        "clients = {o[\"id\"] for o in objs if o.get(\"type\", \"\").endswith(\"Client\")"
        " and str((o.get(\"info\") or {}).get(\"props\", {}).get(\"application.process.id\")) == \"" +
        std::to_string(getpid()) +
        "\"}\n"
        "for o in objs:\n"
        "    i = o.get(\"info\") or {}\n"
        "    p = i.get(\"props\") or {}\n"
        "    if p.get(\"media.class\") == \"Stream/Output/Audio\" and p.get(\"client.id\") in clients:\n"
        "        print(i.get(\"state\"))\n'";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return {};
    char line[64] = {};
    const bool got = std::fgets(line, sizeof(line), pipe) != nullptr;
    pclose(pipe);
    std::string state = got ? line : "";
    while (!state.empty() && (state.back() == '\n' || state.back() == '\r'))
        state.pop_back();
    return state;
}

// Nothing plays for a few seconds: the stream stops running, so neither side wakes for silence. A play runs it again
// and the whole clip is heard, its start included.
TEST_F(PipeWire, OutputIdlesWhenNothingPlaysAndWakesForAPlay)
{
    if (std::getenv("QLAUDIO_OUTPUT") && std::string(std::getenv("QLAUDIO_OUTPUT")) == "sdl")
        GTEST_SKIP() << "the SDL output never idles";
    const auto listed = devices();
    ASSERT_TRUE(listed.count(kSinks[1]));
    ASSERT_TRUE(BASS_Init(listed.at(kSinks[1]), 44100, 0, nullptr, nullptr));
    const auto& bytes = qltest::clip("tone_440");
    const QlStream h = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(streamNodeState(), "running");
    const auto waitForState = [](const std::string& wanted, int seconds) {
        for (int i = 0; i < seconds * 10; ++i) {
            if (streamNodeState() == wanted)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    EXPECT_TRUE(waitForState("idle", 6)) << "the stream still runs with nothing playing";

    MonitorCapture picked("sink2", 2.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(BASS_ChannelPlay(h, 1));
    EXPECT_EQ(streamNodeState(), "running");
    EXPECT_TRUE(qltest::waitUntilFinished(h));
    const auto heard = picked.finish();
    BASS_Free();
    // The clip is heard whole: from its first sound to its last as long as it decodes (give or take its fades).
    const auto [first, last] = qltest::soundingRange(heard, 0.01f);
    const double clipSeconds =
        static_cast<double>(qlaudio_decode(bytes.data(), bytes.size(), 48000, nullptr, nullptr)) / 48000.0;
    EXPECT_NEAR((last - first) / 48000.0, clipSeconds, 0.06);
}

// Unplugs and plugs back a null sink, as test-services.sh made it. WirePlumber 0.4.13 crashes when a sink goes while a
// recording of it is still being taken down, or a few seconds after the streams on it went idle: the sink goes once
// no recording is left, while the output still runs (it idles 3 s after the last play).
void removeSink(const std::string& node)
{
    for (int i = 0; i < 50 && std::system("pactl list short source-outputs | grep -q .") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string cmd = "pw-cli destroy $(pw-cli ls Node | awk '/^\tid /{id=$2} /node.name = \"" + node +
                            "\"/{print id+0}') >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

void addSink(const std::string& node, const std::string& description)
{
    const std::string cmd = "pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=" + node +
                            " node.description=\"" + description +
                            "\" media.class=Audio/Sink object.linger=true audio.position=[FL FR] }' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

bool waitForMonitorState(uint32_t wanted)
{
    for (int i = 0; i < 50; ++i) {
        if (qlaudio_monitor_state() == wanted)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The monitor: the clip is heard on the picked sink and on the monitor's, and nowhere else. Unplugged, the monitor is
// not replaced by the default sink; plugged back, it plays again. Run with either output (QLAUDIO_OUTPUT).
TEST_F(PipeWire, MonitorPlaysTheClipTooAndFollowsItsSink)
{
    const auto listed = devices();
    ASSERT_TRUE(listed.count(kSinks[1]) && listed.count(kSinks[2])) << "the sound server's sinks are not listed";
    qlaudio_monitor_set(kSinks[2], nullptr);
    ASSERT_TRUE(BASS_Init(listed.at(kSinks[1]), 44100, 0, nullptr, nullptr));
    EXPECT_EQ(qlaudio_monitor_state(), QLAUDIO_MONITOR_PLAYING);
    const auto& bytes = qltest::clip("tone_440");
    const QlStream h = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0);
    ASSERT_NE(h, 0u);
    BASS_ChannelSetAttribute(h, QLAUDIO_ATTRIB_VOLUME, 0.5f);

    // Plays the clip and returns the level at which sink1 (the default), sink2 (picked) and sink3 (the monitor) hear
    // it while it sounds (the captures' starts are not exact enough to compare when). A monitor that rendered cycles of
    // its own would take every other period of the clip and end it in half its time.
    const double clipSeconds =
        static_cast<double>(qlaudio_decode(bytes.data(), bytes.size(), 48000, nullptr, nullptr)) / 48000.0;
    const auto playAndHear = [&] {
        MonitorCapture sink1("sink1", 2.2), sink2("sink2", 2.2), sink3("sink3", 2.2);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        const auto start = std::chrono::steady_clock::now();
        BASS_ChannelPlay(h, 1);
        EXPECT_TRUE(qltest::waitUntilFinished(h));
        const std::chrono::duration<double> played = std::chrono::steady_clock::now() - start;
        EXPECT_GT(played.count(), clipSeconds - 0.05) << "the clip ran faster than it plays";
        std::vector<double> levels;
        for (MonitorCapture* capture : {&sink1, &sink2, &sink3}) {
            const auto samples = capture->finish();
            const auto [first, last] = qltest::soundingRange(samples, 0.005f);
            levels.push_back(last > first ? qltest::rms(samples.data() + first, last - first) : 0.0);
        }
        return levels;
    };

    auto heard = playAndHear();
    EXPECT_GT(heard[1], 0.05) << "the picked output";
    EXPECT_NEAR(heard[2], heard[1], 0.15 * heard[1]) << "the monitor, at the same volume";
    EXPECT_EQ(heard[0], 0.0) << "the default output";

    // Unplugged while the clip plays.
    BASS_ChannelPlay(h, 1);
    removeSink("sink3");
    EXPECT_TRUE(waitForMonitorState(QLAUDIO_MONITOR_MISSING));
    EXPECT_TRUE(qltest::waitUntilFinished(h));
    heard = playAndHear();
    EXPECT_GT(heard[1], 0.05) << "the picked output, monitor unplugged";
    EXPECT_EQ(heard[0], 0.0) << "the default output took the monitor's place";

    addSink("sink3", kSinks[2]);
    EXPECT_TRUE(waitForMonitorState(QLAUDIO_MONITOR_PLAYING));
    heard = playAndHear();
    EXPECT_NEAR(heard[2], heard[1], 0.15 * heard[1]) << "the monitor, plugged back";
    EXPECT_EQ(heard[0], 0.0) << "the default output";

    qlaudio_monitor_set(nullptr, nullptr);
    EXPECT_EQ(qlaudio_monitor_state(), QLAUDIO_MONITOR_NONE);
    BASS_Free();
}

// A stored device number picks the same sink with either output: the numbers and names of the native output and of
// SDL's on the same server, with the default sink in either place.
struct NumberingCase {
    const char* defaultSink;
    const char* defaultDescription;
};

class OutputNumbering : public PipeWire, public testing::WithParamInterface<NumberingCase> {
protected:
    void TearDown() override { std::system("pactl set-default-sink sink1"); }

    static std::vector<std::string> listWith(const char* output)
    {
        const std::string cmd = std::string("env -u SDL_AUDIODRIVER QLAUDIO_OUTPUT=") + output + " " QL_LIST_DEVICES;
        FILE* pipe = popen(cmd.c_str(), "r");
        std::vector<std::string> lines;
        char line[512];
        while (pipe && std::fgets(line, sizeof(line), pipe))
            lines.emplace_back(line);
        if (pipe)
            pclose(pipe);
        return lines;
    }
};

TEST_P(OutputNumbering, SameNumbersAndNamesWithEitherOutput)
{
    const NumberingCase& c = GetParam();
    ASSERT_EQ(std::system((std::string("pactl set-default-sink ") + c.defaultSink).c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto native = listWith("pipewire");
    const auto sdl = listWith("sdl");
    ASSERT_GE(native.size(), 3u);
    EXPECT_EQ(native, sdl);
    // The default sink heads both lists.
    EXPECT_EQ(native[0], std::string("1\tdefault\t") + c.defaultDescription + "\tpipewire\n");
    for (const char* name : kSinks) {
        size_t found = 0;
        for (const auto& line : native)
            found += line.find(std::string("\t") + name + "\t") != std::string::npos;
        EXPECT_EQ(found, 1u) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Defaults, OutputNumbering,
                         testing::Values(NumberingCase{"sink1", "Speakers One"},
                                         NumberingCase{"sink3", "Loopback Three"}),
                         [](const testing::TestParamInfo<NumberingCase>& info) {
                             return std::string(info.param.defaultSink);
                         });

} // namespace
