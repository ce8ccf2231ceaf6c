// SPDX-License-Identifier: MIT
#include "fake_audio_api.h"
#include "ini_file.h"
#include "output_devices.h"
#include "test_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

namespace {

const std::string kSection = "\xC9\xE8\xD6\xC3"; // 设置 in GBK
const std::string kKey = "\xCD\xA8\xB5\xC0";     // 通道 in GBK

// The combo box as the device logic may use it: it insists on positions that the list's own rules allow.
class FakeList : public playback::DeviceListView {
public:
    std::vector<std::pair<std::string, std::int32_t>> items;
    int current = -1;

    void insertItem(int index, const std::string& text, std::int32_t value) override
    {
        ASSERT_GE(index, 0);
        ASSERT_LE(index, count());
        items.insert(items.begin() + index, {text, value});
    }
    int count() const override { return static_cast<int>(items.size()); }
    void setCurrentIndex(int index) override
    {
        ASSERT_GE(index, -1);
        ASSERT_LT(index, count());
        current = index;
    }
    int currentIndex() const override { return current; }
    std::int32_t itemValue(int index) const override { return items.at(static_cast<std::size_t>(index)).second; }
};

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

RecordingAudio audioWithDevices(std::initializer_list<std::uint32_t> numbers)
{
    RecordingAudio audio;
    for (std::uint32_t n : numbers)
        audio.devices[n] = "Device " + std::to_string(n);
    return audio;
}

TEST(OutputDevices, FillAsksForEveryNumberAndListsDevicesInOrder)
{
    RecordingAudio audio = audioWithDevices({1, 2, 3, 128, 129});
    audio.devices[2] = "Headset (USB) [2] 耳机";
    FakeList list;

    playback::fillDeviceList(audio, list);

    Calls expected;
    for (int i = 1; i <= 128; ++i)
        expected.push_back("info(" + std::to_string(i) + ")");
    EXPECT_EQ(audio.calls, expected);
    using Items = std::vector<std::pair<std::string, std::int32_t>>;
    EXPECT_EQ(list.items,
              (Items{{"Device 1", 1}, {"Headset (USB) [2] 耳机", 2}, {"Device 3", 3}, {"Device 128", 128}}));
}

TEST(OutputDevices, GapsInTheNumberingAppendAtTheEnd)
{
    RecordingAudio audio = audioWithDevices({2, 5, 6});
    FakeList list;

    playback::fillDeviceList(audio, list);

    using Items = std::vector<std::pair<std::string, std::int32_t>>;
    EXPECT_EQ(list.items, (Items{{"Device 2", 2}, {"Device 5", 5}, {"Device 6", 6}}));
}

struct StartupRow {
    const char* name;
    std::string stored;        // the value bytes in the settings file, GBK unless utf8
    bool utf8;
    std::int32_t device;       // what BASS_Init gets
    int selected[3];           // the selection with 0, 1 and 3 listed devices
};

const StartupRow kStartupRows[] = {
    {"empty", "", false, -1, {-1, 0, 0}},
    {"blanks only", "   ", false, -1, {-1, 0, 0}},
    {"1", "1", false, 1, {-1, 0, 0}},
    {"leading blanks", "  7", false, 7, {-1, 0, 2}},
    {"plus sign", "+3", false, 3, {-1, 0, 2}},
    {"minus one", "-1", false, -1, {-1, -1, -1}},
    {"zero", "0", false, 0, {-1, -1, -1}},
    {"letters", "abc", false, 0, {-1, -1, -1}},
    {"digits then letters", "12abc", false, 12, {-1, 0, 2}},
    {"two signs", "+-2", false, 0, {-1, -1, -1}},
    {"digits then blank", "2 3", false, 2, {-1, 0, 1}},
    {"full-width digit GBK", "\xA3\xB2", false, 2, {-1, 0, 1}},
    {"full-width minus GBK", "\xA3\xAD\xA3\xB1", false, -1, {-1, -1, -1}},
    {"ideographic space GBK", "\xA1\xA1\xA3\xB5", false, 5, {-1, 0, 2}},
    {"full-width digit UTF-8", "２", true, 2, {-1, 0, 1}},
    {"full-width plus and digits UTF-8", "＋１２", true, 12, {-1, 0, 2}},
    {"largest", "2147483647", false, 2147483647, {-1, 0, 2}},
    {"smallest", "-2147483648", false, std::numeric_limits<std::int32_t>::min(), {-1, -1, -1}},
    {"too large saturates", "99999999999", false, 2147483647, {-1, 0, 2}},
    {"too small saturates", "-99999999999", false, std::numeric_limits<std::int32_t>::min(), {-1, -1, -1}},
};

TEST(OutputDevices, StartupOpensTheStoredDeviceAndSelectsItsItem)
{
    for (const StartupRow& row : kStartupRows) {
        for (int n = 0; n < 3; ++n) {
            const int deviceCount = n == 2 ? 3 : n;
            SCOPED_TRACE(std::string(row.name) + " with " + std::to_string(deviceCount) + " devices");
            TestDirectory dir;
            const fs::path settings = dir / "配置.ini";
            const std::string section = row.utf8 ? "[设置]\r\n通道=" : "[" + kSection + "]\r\n" + kKey + "=";
            std::ofstream(settings, std::ios::binary) << section + row.stored + "\r\n";
            const std::string before = contents(settings);
            RecordingAudio audio = audioWithDevices({1, 2, 3});
            FakeList list;
            for (int i = 1; i <= deviceCount; ++i)
                list.items.push_back({"Device " + std::to_string(i), i});

            playback::openStartupDevice(audio, list, settings);

            EXPECT_EQ(audio.calls, Calls{"init(" + std::to_string(row.device) + ",44100,0,null,null)"});
            EXPECT_EQ(list.current, row.selected[n]);
            EXPECT_EQ(contents(settings), before);
        }
    }
}

TEST(OutputDevices, WithoutSettingsFileTheDefaultDeviceOpensAndNothingIsWritten)
{
    TestDirectory dir;
    RecordingAudio audio;
    FakeList list;
    list.items = {{"Device 1", 1}, {"Device 2", 2}};

    playback::openStartupDevice(audio, list, dir / "配置.ini");

    EXPECT_EQ(audio.calls, Calls{"init(-1,44100,0,null,null)"});
    EXPECT_EQ(list.current, 0);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(OutputDevices, EveryPickReopensTheDeviceAndStoresItsNumber)
{
    TestDirectory dir;
    const fs::path settings = dir / "配置.ini";
    RecordingAudio audio;
    FakeList list;
    list.items = {{"Device 1", 1}, {"Device 2", 2}, {"Device 5", 5}};

    list.current = 2;
    playback::switchDevice(audio, list, settings);
    EXPECT_EQ(contents(settings), "[" + kSection + "]\r\n" + kKey + "=5\r\n");
    playback::switchDevice(audio, list, settings);
    list.current = 1;
    playback::switchDevice(audio, list, settings);

    EXPECT_EQ(audio.calls, (Calls{"free()", "init(5,44100,0,null,null)", "free()", "init(5,44100,0,null,null)",
                                  "free()", "init(2,44100,0,null,null)"}));
    EXPECT_EQ(contents(settings), "[" + kSection + "]\r\n" + kKey + "=2\r\n");
}

TEST(OutputDevices, PickedDeviceIsTheOneOpenedAtTheNextStart)
{
    TestDirectory dir;
    const fs::path settings = dir / "配置.ini";
    RecordingAudio audio;
    FakeList list;
    list.items = {{"Device 1", 1}, {"Device 2", 2}, {"Device 3", 3}};
    list.current = 2;
    playback::switchDevice(audio, list, settings);

    RecordingAudio nextRun;
    FakeList nextList;
    nextList.items = list.items;
    playback::openStartupDevice(nextRun, nextList, settings);

    EXPECT_EQ(nextRun.calls, Calls{"init(3,44100,0,null,null)"});
    EXPECT_EQ(nextList.current, 2);
}

} // namespace
