// SPDX-License-Identifier: MIT
// The board's microphone settings: kept in a section of their own in 配置.ini, every other byte left alone, and
// every change handed to the audio library.
#include "board_microphone.h"
#include "ini_file.h"
#include "test_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using playback::BoardMicrophone;
using playback::MicrophoneSettings;

namespace {

// Read in binary so CRLF line ends and non-ASCII bytes compare exactly.
std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Records what the board asks of the library.
class FakeMicrophoneApi final : public playback::MicrophoneApi {
public:
    bool micSupported() override { return true; }
    void micSetEnabled(bool on) override { enabled = on; }
    void micSetSource(const std::optional<std::string>& name) override { source = name; }
    void micSetLevels(float v, float e, bool m) override
    {
        voice = v;
        effects = e;
        muted = m;
    }
    std::vector<playback::RealSource> micSources() override { return {}; }

    bool enabled = false;
    // Starts as "unset" so a check can tell a call with nullopt from no call at all.
    std::optional<std::string> source = "unset";
    // Minus one marks levels that were never set.
    float voice = -1, effects = -1;
    bool muted = false;
};

// The board adds its section after the existing text, leaving the first before.size() bytes as
// they were; a second board on the same file replays the settings on start, levels 50 and 150
// arriving as 0.5 and 1.5.
TEST(MicrophoneSettingsFile, ChangesKeepEveryOtherByteAndComeBackAfterARestart)
{
    TestDirectory dir;
    const fs::path file = dir / "配置.ini";
    const std::string before = "[设置]\r\n通道=2\r\n; a comment\r\n[快捷键]\r\n按钮7=Ctrl+K\r\n";
    std::ofstream(file, std::ios::binary) << before;

    FakeMicrophoneApi api;
    {
        BoardMicrophone mic(api, file);
        mic.start();
        mic.setEnabled(false);
        mic.setSource(std::string("alsa_input.usb-Headset_[2]"));
        mic.setLevels(50, 150);
        mic.setMuted(true);
    }
    const std::string after = contents(file);
    EXPECT_EQ(after.substr(0, before.size()), before);

    FakeMicrophoneApi restarted;
    BoardMicrophone mic(restarted, file);
    mic.start();
    EXPECT_FALSE(restarted.enabled);
    EXPECT_EQ(restarted.source, std::optional<std::string>("alsa_input.usb-Headset_[2]"));
    EXPECT_FLOAT_EQ(restarted.voice, 0.5f);
    EXPECT_FLOAT_EQ(restarted.effects, 1.5f);
    EXPECT_TRUE(restarted.muted);

    // "No real microphone" is a choice of its own, apart from "the default source".
    mic.setSource(std::nullopt);
    // Read straight from the file, so this checks what setSource wrote, not what the board holds.
    EXPECT_EQ(playback::readMicrophoneSettings(file).source, std::nullopt);
    mic.setSource(std::string());
    EXPECT_EQ(playback::readMicrophoneSettings(file).source, std::optional<std::string>(""));
}

struct BadValueCase {
    const char* name;
    const char* section; // the whole [麦克风] section's lines
    MicrophoneSettings expected;
    MicrophoneSettings defaults = {}; // the front end's: Windows passes no real microphone until one is picked
};

void PrintTo(const BadValueCase& c, std::ostream* os) { *os << c.name; }

// Levels are clamped to 0 through 200, so -20 reads as 0 and 99999 as 200; unreadable values fall
// back to the defaults.
const BadValueCase kBadValues[] = {
    {"MissingSectionGivesDefaults", "", {}},
    {"GarbageGivesDefaults", "开启=yes\r\n麦克风音量=loud\r\n音效音量=\r\n静音=??\r\n", {}},
    {"LevelsAreHeldInRange", "麦克风音量=-20\r\n音效音量=99999\r\n", {true, std::string(), 0, 200, false}},
    {"PassthroughOffMeansNoRealMicrophone",
     "混入真实麦克风=0\r\n真实麦克风=builtin\r\n",
     {true, std::nullopt, 100, 100, false}},
    {"NothingPassedThroughUntilChosenWhereThatIsTheDefault", "", {true, std::nullopt}, {true, std::nullopt}},
    {"AChosenPassthroughIsKeptWhereNothingIsTheDefault",
     "混入真实麦克风=1\r\n真实麦克风=\r\n静音=1\r\n",
     {true, std::string(), 100, 100, true},
     {true, std::nullopt}},
};

class MicrophoneSettingsValues : public testing::TestWithParam<BadValueCase> {};

TEST_P(MicrophoneSettingsValues, Read)
{
    const BadValueCase& c = GetParam();
    TestDirectory dir;
    const fs::path file = dir / "配置.ini";
    // The section is converted from UTF-8 to GBK before it is written.
    std::ofstream(file, std::ios::binary) << playback::utf8ToGbk(std::string("[麦克风]\r\n") + c.section);
    // Rows without their own defaults pass an empty MicrophoneSettings.
    EXPECT_EQ(playback::readMicrophoneSettings(file, c.defaults), c.expected);
}

INSTANTIATE_TEST_SUITE_P(, MicrophoneSettingsValues, testing::ValuesIn(kBadValues),
                         [](const testing::TestParamInfo<BadValueCase>& info) { return std::string(info.param.name); });

} // namespace
