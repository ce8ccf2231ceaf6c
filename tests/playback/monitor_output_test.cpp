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
    void monitorSet(const std::string& name) override { calls.push_back(name); }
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
    {
        MonitorOutput monitor(api, file);
        monitor.start();
        monitor.pick("耳机 (USB) [2]");
    }
    EXPECT_EQ(api.calls, (std::vector<std::string>{"", "耳机 (USB) [2]"})) << "nothing is monitored until picked";
    EXPECT_EQ(contents(file).substr(0, before.size()), before);

    FakeMonitorApi restarted;
    MonitorOutput monitor(restarted, file);
    monitor.start();
    EXPECT_EQ(restarted.calls, (std::vector<std::string>{"耳机 (USB) [2]"}));
    EXPECT_EQ(monitor.name(), "耳机 (USB) [2]");

    // "不监听" is stored as an empty name, and the library is told.
    monitor.pick("");
    EXPECT_EQ(restarted.calls.back(), "");
    EXPECT_EQ(playback::readIniValue(file, playback::kMonitorSection, playback::kMonitorNameKey), "");
}

TEST(MonitorOutput, StateIsNoneUntilPickedThenTheLibrarys)
{
    TestDirectory dir;
    FakeMonitorApi api;
    api.answer = MonitorState::Missing;
    MonitorOutput monitor(api, dir / "配置.ini");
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
