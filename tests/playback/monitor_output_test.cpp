// SPDX-License-Identifier: MIT
// The monitor output's choice: kept in its own section of 配置.ini, every other byte left alone, and handed to the
// audio library at start and at each pick.
#include "fake_audio_api.h"
#include "ini_file.h"
#include "monitor_output.h"
#include "test_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using playback::MonitorOutput;
using playback::MonitorState;

namespace {

class FakeMonitorApi final : public playback::MonitorApi {
public:
    void monitorSet(const std::string& name, const std::string& id) override
    {
        calls.push_back(id.empty() ? name : name + " #" + id);
    }
    MonitorState monitorState() override { return answer; }

    std::vector<std::string> calls;
    MonitorState answer = MonitorState::Playing;
};

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(MonitorOutput, PickIsKeptBesideEveryOtherByteAndUsedAfterARestart)
{
    TestDirectory dir;
    const fs::path file = dir / "配置.ini";
    // A GBK file as the Windows build writes it: [设置] 通道=2.
    const std::string before = "[\xC9\xE8\xD6\xC3]\r\n\xCD\xA8\xB5\xC0=2\r\n; a comment\r\n";
    std::ofstream(file, std::ios::binary) << before;

    FakeMonitorApi api;
    RecordingAudio outputs; // a library that gives no IDs
    outputs.devices = {{1, "Speakers"}, {2, "耳机 (USB) [2]"}};
    {
        MonitorOutput monitor(api, outputs, file);
        monitor.start();
        monitor.pick("耳机 (USB) [2]");
    }
    EXPECT_EQ(api.calls, (std::vector<std::string>{"", "耳机 (USB) [2]"})) << "nothing is monitored until picked";
    EXPECT_EQ(contents(file).substr(0, before.size()), before);

    FakeMonitorApi restarted;
    MonitorOutput monitor(restarted, outputs, file);
    monitor.start();
    EXPECT_EQ(restarted.calls, (std::vector<std::string>{"耳机 (USB) [2]"}));
    EXPECT_EQ(monitor.name(), "耳机 (USB) [2]");

    // "不监听" is stored as an empty name, and the library is told.
    monitor.pick("");
    EXPECT_EQ(restarted.calls.back(), "");
    EXPECT_EQ(playback::readIniValue(file, playback::kMonitorSection, playback::kMonitorNameKey), "");
    EXPECT_EQ(contents(file).find("\xCD\xA8\xB5\xC0ID"), std::string::npos) << "no 通道ID without IDs";
}

// Where the library gives IDs (Windows), the pick's ID is kept beside its name and handed back after a restart, so
// that the monitor is the same output while another of the same name comes and goes; "不监听" clears it.
TEST(MonitorOutput, IdOfThePickIsKeptAndUsedAfterARestart)
{
    TestDirectory dir;
    const fs::path file = dir / "配置.ini";
    RecordingAudio outputs;
    outputs.devices = {{1, "Speakers"}, {2, "Headset"}, {3, "Headset"}};
    outputs.ids = {{1, "{speakers}"}, {2, "{headset-a}"}, {3, "{headset-b}"}};
    FakeMonitorApi api;
    {
        MonitorOutput monitor(api, outputs, file);
        monitor.start();
        monitor.pick("Headset");
    }
    EXPECT_EQ(api.calls.back(), "Headset #{headset-a}");
    EXPECT_EQ(playback::readIniValue(file, playback::kMonitorSection, playback::kMonitorIdKey), "{headset-a}");

    outputs.devices.erase(2); // away while the board starts: the ID still names it
    FakeMonitorApi restarted;
    MonitorOutput monitor(restarted, outputs, file);
    monitor.start();
    EXPECT_EQ(restarted.calls, (std::vector<std::string>{"Headset #{headset-a}"}));
    monitor.pick("");
    EXPECT_EQ(restarted.calls.back(), "");
    EXPECT_EQ(playback::readIniValue(file, playback::kMonitorSection, playback::kMonitorIdKey), "");
}

TEST(MonitorOutput, StateIsNoneUntilPickedThenTheLibrarys)
{
    TestDirectory dir;
    FakeMonitorApi api;
    api.answer = MonitorState::Missing;
    RecordingAudio outputs;
    MonitorOutput monitor(api, outputs, dir / "配置.ini");
    monitor.start();
    EXPECT_EQ(monitor.state(), MonitorState::None);
    monitor.pick("Speakers");
    EXPECT_EQ(monitor.state(), MonitorState::Missing);
    api.answer = MonitorState::Playing;
    EXPECT_EQ(monitor.state(), MonitorState::Playing);
}

TEST(MonitorOutput, OutputNamesAreListedInTheLibrarysOrderAcrossGaps)
{
    RecordingAudio audio;
    audio.devices = {{1, "Speakers"}, {2, "Headset"}, {5, "Cable Input"}};
    EXPECT_EQ(playback::listOutputNames(audio), (std::vector<std::string>{"Speakers", "Headset", "Cable Input"}));
}

} // namespace
