// SPDX-License-Identifier: MIT
#include "fake_audio_api.h"
#include "ini_file.h"
#include "output_devices.h"
#include "test_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

namespace {

const std::string kSection = "\xC9\xE8\xD6\xC3";                 // 设置 in GBK
const std::string kKey = "\xCD\xA8\xB5\xC0";                     // 通道 in GBK
const std::string kNameKey = "\xCD\xA8\xB5\xC0\xC3\xFB\xB3\xC6"; // 通道名称 in GBK

// The combo box as the device logic may use it: it insists on positions that the list's own rules allow.
class FakeList : public playback::DeviceListView {
public:
    // Text and device number of each row, in display order.
    std::vector<std::pair<std::string, std::int32_t>> items;
    // -1 means no item is selected.
    int current = -1;

    // An index equal to count() appends at the end. A failed ASSERT returns from this function, so
    // a bad index inserts nothing.
    void insertItem(int index, const std::string& text, std::int32_t value) override
    {
        ASSERT_GE(index, 0);
        ASSERT_LE(index, count());
        items.insert(items.begin() + index, {text, value});
    }
    // Removing an item before the selected one shifts the selection down: with current 2, removing
    // index 0 leaves current 1, still on the same item.
    void removeItem(int index) override
    {
        ASSERT_GE(index, 0);
        ASSERT_LT(index, count());
        ASSERT_NE(index, current) << "the selected item stays";
        items.erase(items.begin() + index);
        if (current > index)
            --current;
    }
    int count() const override { return static_cast<int>(items.size()); }
    void setCurrentIndex(int index) override
    {
        // -1 is allowed, to clear the selection.
        ASSERT_GE(index, -1);
        ASSERT_LT(index, count());
        current = index;
    }
    int currentIndex() const override { return current; }
    // at() throws on a bad index instead of reading past the rows.
    std::int32_t itemValue(int index) const override { return items.at(static_cast<std::size_t>(index)).second; }
    std::string itemText(int index) const override { return items.at(static_cast<std::size_t>(index)).first; }
    // The last note given; the starting "(never told)" tells a list never told anything from one
    // told an empty name.
    void setMissingOutput(const std::string& name) override { missing = name; }

    std::string missing = "(never told)";
};

using Items = std::vector<std::pair<std::string, std::int32_t>>;

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each listed number gets the name "Device n", so a test can predict every item's text.
RecordingAudio audioWithDevices(std::initializer_list<std::uint32_t> numbers)
{
    RecordingAudio audio;
    for (std::uint32_t n : numbers)
        audio.devices[n] = "Device " + std::to_string(n);
    return audio;
}

// Every number from 1 to 128 is asked once and in order; 129 exists but is never asked, so it is
// not listed.
TEST(OutputDevices, FillAsksForEveryNumberAndListsDevicesInOrder)
{
    RecordingAudio audio = audioWithDevices({1, 2, 3, 128, 129});
    audio.devices[2] = "Headset (USB) [2] 耳机";
    FakeList list;

    playback::fillDeviceList(audio, list);

    Calls expected;
    // The expected calls are exactly 128 info queries, one per number.
    for (int i = 1; i <= 128; ++i)
        expected.push_back("info(" + std::to_string(i) + ")");
    EXPECT_EQ(audio.calls, expected);
    EXPECT_EQ(list.items,
              (Items{{"Device 1", 1}, {"Headset (USB) [2] 耳机", 2}, {"Device 3", 3}, {"Device 128", 128}}));
}

// No placeholder is made for the missing numbers 1, 3 and 4: the found devices simply follow each
// other.
TEST(OutputDevices, GapsInTheNumberingAppendAtTheEnd)
{
    RecordingAudio audio = audioWithDevices({2, 5, 6});
    FakeList list;

    playback::fillDeviceList(audio, list);

    EXPECT_EQ(list.items, (Items{{"Device 2", 2}, {"Device 5", 5}, {"Device 6", 6}}));
}

// selected holds the expected index with 0, 1 and 3 listed devices, whose items carry the numbers
// 1 to n.
struct StartupRow {
    const char* name;
    std::string stored; // the value bytes in the settings file, GBK unless utf8
    bool utf8;
    std::int32_t device; // what BASS_Init gets
    int selected[3];     // the selection with 0, 1 and 3 listed devices
};

// The stored value is parsed as leading blanks (the ideographic space too), an optional sign and
// digits, full-width forms included, up to the first other character; no digits gives 0, and
// values outside int32 saturate. An empty value opens -1 and selects the first item; a number of 0
// or less selects nothing; a positive number selects its item, or the last one when it is past the
// list. Worked row: "  7" with three items calls init(7) and selects index 2.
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
            // n == 2 stands for a list of three devices, so one past-the-end number such as 7 is
            // clamped within a real list.
            const int deviceCount = n == 2 ? 3 : n;
            SCOPED_TRACE(std::string(row.name) + " with " + std::to_string(deviceCount) + " devices");
            TestDirectory dir;
            const fs::path settings = dir / "配置.ini";
            // UTF-8 rows write the section and key names in UTF-8 too, to show both encodings are
            // found.
            const std::string section = row.utf8 ? "[设置]\r\n通道=" : "[" + kSection + "]\r\n" + kKey + "=";
            std::ofstream(settings, std::ios::binary) << section + row.stored + "\r\n";
            // Saved to prove that starting up never writes the settings file.
            const std::string before = contents(settings);
            RecordingAudio audio = audioWithDevices({1, 2, 3});
            FakeList list;
            for (int i = 1; i <= deviceCount; ++i)
                list.items.push_back({"Device " + std::to_string(i), i});

            playback::openStartupDevice(audio, list, settings);

            // init is the only library call: number as parsed, 44100, flags 0 and no window or
            // GUID.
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

    // Without a file, init gets -1, the first item is selected, and the directory stays empty.
    playback::openStartupDevice(audio, list, dir / "配置.ini");

    EXPECT_EQ(audio.calls, Calls{"init(-1,44100,0,null,null)"});
    EXPECT_EQ(list.current, 0);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Every pick, even of the item already open, frees the library, opens the item's number and asks
// its info; the file's lines are then replaced in place.
TEST(OutputDevices, EveryPickReopensTheDeviceAndStoresItsNumber)
{
    TestDirectory dir;
    const fs::path settings = dir / "配置.ini";
    RecordingAudio audio;
    FakeList list;
    list.items = {{"Device 1", 1}, {"Device 2", 2}, {"Device 5", 5}};

    // Index 2 holds number 5, so 5 is stored: the item's value, not its position.
    list.current = 2;
    playback::switchDevice(audio, list, settings);
    EXPECT_EQ(contents(settings), "[" + kSection + "]\r\n" + kKey + "=5\r\n" + kNameKey + "=Device 5\r\n");
    playback::switchDevice(audio, list, settings);
    list.current = 1;
    playback::switchDevice(audio, list, settings);

    // Each pick also asks for the output's ID, to store it where the library gives one.
    EXPECT_EQ(audio.calls,
              (Calls{"free()", "init(5,44100,0,null,null)", "info(5)", "free()", "init(5,44100,0,null,null)", "info(5)",
                     "free()", "init(2,44100,0,null,null)", "info(2)"}));
    EXPECT_EQ(contents(settings), "[" + kSection + "]\r\n" + kKey + "=2\r\n" + kNameKey + "=Device 2\r\n");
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

    // A new run with its own library and list, reading only what the pick stored.
    RecordingAudio nextRun;
    FakeList nextList;
    nextList.items = list.items;
    playback::openStartupDevice(nextRun, nextList, settings);

    EXPECT_EQ(nextRun.calls, Calls{"init(3,44100,0,null,null)"});
    EXPECT_EQ(nextList.current, 2);
}

// A settings file as this program writes it: GBK names, the number, the name in UTF-8.
std::string numberAndName(const std::string& number, const std::string& name)
{
    // The file layout the pick test expects: number line, then name line, both in the GBK-named
    // section.
    return "[" + kSection + "]\r\n" + kKey + "=" + number + "\r\n" + kNameKey + "=" + name + "\r\n";
}

// rfind(prefix, 0) == 0 tests for a prefix, keeping only the init calls out of any info queries.
Calls initCalls(const Calls& calls)
{
    Calls inits;
    for (const std::string& call : calls) {
        if (call.rfind("init(", 0) == 0)
            inits.push_back(call);
    }
    return inits;
}

std::string initCall(int device) { return "init(" + std::to_string(device) + ",44100,0,null,null)"; }

// The three outputs after a restart: one removed and two created before the third, which is now fourth.
const Items kReordered = {{"Headset (USB) [2]", 1}, {"Extra", 2}, {"Extra B", 3}, {"Loopback Three", 4}};

// defaultDevice 0 means no output is marked as default.
struct NamedStartRow {
    const char* name;
    std::string file;
    Items items;
    std::uint32_t defaultDevice; // the device the library marks as the system default
    int device;                  // what BASS_Init gets
    int selected;
    std::string missing; // the note on the list; "(never told)" when there is none
};

// Lookup order shown by the rows: a name found in the list wins over the stored number, even one
// past the list; among equal names, the item at the stored number, else the first; an empty or
// absent name lets the number decide. A name not in the list opens -1, selects the item whose
// number is the marked default (or the first when none is marked), and notes the name: "Gone" with
// default 4 selects index 3.
const NamedStartRow kNamedStartRows[] = {
    {"name found at another number", numberAndName("3", "Loopback Three"), kReordered, 1, 4, 3, "(never told)"},
    {"name with brackets and blanks", numberAndName("3", "Headset (USB) [2]"), kReordered, 2, 1, 0, "(never told)"},
    {"name found, number out of range", numberAndName("99", "Loopback Three"), kReordered, 1, 4, 3, "(never told)"},
    {"name without a number", "[设置]\n通道名称=Extra B\n", kReordered, 1, 3, 2, "(never told)"},
    {"name in GBK, as an editor may save it",
     numberAndName("1", "\xB6\xFA\xBB\xFA"),
     {{"A", 1}, {"耳机", 2}},
     1,
     2,
     1,
     "(never told)"},
    {"name in UTF-8 with Chinese", numberAndName("1", "耳机"), {{"A", 1}, {"耳机", 2}}, 1, 2, 1, "(never told)"},
    {"name at an item after a gap in the numbering",
     numberAndName("2", "B"),
     {{"A", 2}, {"B", 5}},
     0,
     5,
     1,
     "(never told)"},
    {"number only, as before", "[" + kSection + "]\r\n" + kKey + "=3\r\n", kReordered, 1, 3, 2, "(never told)"},
    {"empty name: the number decides", numberAndName("2", ""), kReordered, 1, 2, 1, "(never told)"},
    {"duplicates: the one at the stored number",
     numberAndName("3", "Twin"),
     {{"Twin", 1}, {"Twin", 2}, {"Twin", 3}},
     1,
     3,
     2,
     "(never told)"},
    {"duplicates: the first when the stored number is another's",
     numberAndName("1", "Twin"),
     {{"Other", 1}, {"Twin", 2}, {"Twin", 3}},
     1,
     2,
     1,
     "(never told)"},
    {"name missing: the default output, not the number", numberAndName("3", "Speakers One"), kReordered, 2, -1, 1,
     "Speakers One"},
    {"name missing, no default marked: the first item", numberAndName("3", "Speakers One"), kReordered, 0, -1, 0,
     "Speakers One"},
    {"name missing, number out of range", numberAndName("99", "Gone"), kReordered, 4, -1, 3, "Gone"},
    {"name missing from an empty list", numberAndName("3", "Gone"), {}, 0, -1, -1, "Gone"},
};

TEST(OutputDevices, StartupFindsTheStoredNameWhateverItsNumber)
{
    for (const NamedStartRow& row : kNamedStartRows) {
        SCOPED_TRACE(row.name);
        TestDirectory dir;
        const fs::path settings = dir / "配置.ini";
        std::ofstream(settings, std::ios::binary) << row.file;
        RecordingAudio audio;
        for (const auto& [text, device] : row.items)
            audio.devices[static_cast<std::uint32_t>(device)] = text;
        audio.defaultDevice = row.defaultDevice;
        FakeList list;
        list.items = row.items;

        playback::openStartupDevice(audio, list, settings);

        // Only init calls are compared, since finding a name may query device info.
        EXPECT_EQ(initCalls(audio.calls), Calls{initCall(row.device)});
        EXPECT_EQ(list.current, row.selected);
        EXPECT_EQ(list.missing, row.missing);
        // Starting up never rewrites the file, whatever it finds.
        EXPECT_EQ(contents(settings), row.file);
    }
}

struct PickRow {
    const char* name;
    std::optional<std::string> before; // nothing: no file yet
    Items items;
    int picked;
    std::string after;
};

// A file of the Windows build, with comments, blank lines and other sections around the lines that change.
const std::string kOldHead =
    "; devices\r\n[\xC6\xE4\xCB\xFB]\r\n" + kKey + "=9\r\n\r\n[" + kSection + "]\r\n" + "\xD2\xF4\xC1\xBF=3\r\n";
// A name key in another section, which a pick must leave alone.
const std::string kOldTail = "\r\n[x]\r\n" + kNameKey + "=elsewhere\r\n";

// The name line goes right after the number line, even in an old file with other sections around
// it; existing lines are replaced where they stand. In an LF file the new line ends with LF and
// its key is written in GBK while the name stays UTF-8; a name with a line break is stored quoted.
const PickRow kPickRows[] = {
    {"no file", std::nullopt, kReordered, 3, numberAndName("4", "Loopback Three")},
    {"old GBK file: the name goes beside the number", kOldHead + kKey + "=1\r\n" + kOldTail, kReordered, 3,
     kOldHead + kKey + "=4\r\n" + kNameKey + "=Loopback Three\r\n" + kOldTail},
    {"both lines replaced where they are", kOldHead + kKey + "=4\r\n" + kNameKey + "=Loopback Three\r\n" + kOldTail,
     kReordered, 0, kOldHead + kKey + "=1\r\n" + kNameKey + "=Headset (USB) [2]\r\n" + kOldTail},
    {"the name in UTF-8 in a file with LF line ends",
     "[设置]\n通道=1\n",
     {{"A", 1}, {"耳机", 2}},
     1,
     "[设置]\n通道=2\n" + kNameKey + "=耳机\n"},
    {"a line break in the name is stored quoted",
     numberAndName("1", "A"),
     {{"A", 1}, {"Two\nlines", 2}},
     1,
     numberAndName("2", "\"Two\\nlines\"")},
};

TEST(OutputDevices, PickStoresNumberAndNameAndKeepsTheRestOfTheFile)
{
    for (const PickRow& row : kPickRows) {
        SCOPED_TRACE(row.name);
        TestDirectory dir;
        const fs::path settings = dir / "配置.ini";
        if (row.before)
            std::ofstream(settings, std::ios::binary) << *row.before;
        RecordingAudio audio;
        FakeList list;
        list.items = row.items;
        list.current = row.picked;

        playback::switchDevice(audio, list, settings);

        EXPECT_EQ(contents(settings), row.after);
        // The note is cleared to an empty string, not left untouched.
        EXPECT_EQ(list.missing, "") << "a pick takes the note about a missing output away";
    }
}

TEST(OutputDevices, PickedOutputIsFoundAgainAfterTheListChanged)
{
    // " Padded\t" differs from "Padded" only in its blanks, so the match must be exact, not
    // trimmed.
    const Items before = {
        {"Speakers One", 1}, {"Headset (USB) [2]", 2}, {" Padded\t", 3}, {"耳机 USB", 4}, {"Two\nlines", 5}};
    const Items after = {{"Padded", 1},     {"耳机 USB", 2},          {" Padded\t", 3},   {"New", 4},
                         {"Two\nlines", 5}, {"Headset (USB) [2]", 6}, {"Speakers One", 7}};
    for (int picked = 0; picked < static_cast<int>(before.size()); ++picked) {
        SCOPED_TRACE(before[static_cast<std::size_t>(picked)].first);
        TestDirectory dir;
        const fs::path settings = dir / "配置.ini";
        RecordingAudio audio;
        FakeList list;
        list.items = before;
        list.current = picked;
        playback::switchDevice(audio, list, settings);

        RecordingAudio nextRun;
        FakeList nextList;
        nextList.items = after;
        playback::openStartupDevice(nextRun, nextList, settings);

        // Stops before indexing with -1 when nothing was selected.
        ASSERT_GE(nextList.current, 0);
        EXPECT_EQ(nextList.items[static_cast<std::size_t>(nextList.current)].first,
                  before[static_cast<std::size_t>(picked)].first);
        // The device opened is the found item's number, not the number stored on the earlier run.
        EXPECT_EQ(nextRun.calls, Calls{initCall(nextList.itemValue(nextList.current))});
    }
}

} // namespace

namespace {

const std::string kIdKey = "\xCD\xA8\xB5\xC0"
                           "ID"; // 通道ID in GBK

// Two headsets of one make: the same name, told apart by their endpoint IDs only.
const Items kTwins = {{"Speakers", 1}, {"Headset (USB)", 2}, {"Headset (USB)", 3}};

// Item n gets the ID "{0.0.0}.{id-n}", so twins differ only in their IDs.
RecordingAudio audioWithIds(const Items& items, std::uint32_t defaultDevice)
{
    RecordingAudio audio;
    for (const auto& [text, device] : items) {
        audio.devices[static_cast<std::uint32_t>(device)] = text;
        audio.ids[static_cast<std::uint32_t>(device)] = "{0.0.0}.{id-" + std::to_string(device) + "}";
    }
    audio.defaultDevice = defaultDevice;
    return audio;
}

struct IdStartRow {
    const char* name;
    std::string file;
    bool libraryGivesIds;
    int device; // what BASS_Init gets
    int selected;
    std::string missing;
};

std::string withId(const std::string& number, const std::string& name, const std::string& id)
{
    return numberAndName(number, name) + kIdKey + "=" + id + "\r\n";
}

// Order shown: a stored ID found in the list wins over both name and number (id-3 opens 3 though 2
// was stored); an unknown ID falls back to the name, and equal names to the stored number; when
// neither ID nor name is found, the default opens and the name is noted; a library without IDs
// goes by the name alone.
const IdStartRow kIdStartRows[] = {
    {"the ID wins over a twin's name and the number", withId("2", "Headset (USB)", "{0.0.0}.{id-3}"), true, 3, 2,
     "(never told)"},
    {"an ID no output has: the name, then the number", withId("3", "Headset (USB)", "{0.0.0}.{id-9}"), true, 3, 2,
     "(never told)"},
    {"an ID and a name no output has: the default, noted", withId("2", "Gone", "{0.0.0}.{id-9}"), true, -1, 0, "Gone"},
    {"a library without IDs goes by the name", withId("3", "Speakers", "{0.0.0}.{id-3}"), false, 1, 0, "(never told)"},
};

TEST(OutputDevices, StartupFindsTheStoredIdFirst)
{
    for (const IdStartRow& row : kIdStartRows) {
        SCOPED_TRACE(row.name);
        TestDirectory dir;
        const fs::path settings = dir / "配置.ini";
        std::ofstream(settings, std::ios::binary) << row.file;
        RecordingAudio audio = audioWithIds(kTwins, 1);
        // Emptying the IDs models a library that gives none.
        if (!row.libraryGivesIds)
            audio.ids.clear();
        FakeList list;
        list.items = kTwins;

        playback::openStartupDevice(audio, list, settings);

        EXPECT_EQ(initCalls(audio.calls), Calls{initCall(row.device)});
        EXPECT_EQ(list.current, row.selected);
        EXPECT_EQ(list.missing, row.missing);
    }
}

TEST(OutputDevices, PickStoresTheIdWhereTheLibraryGivesOneAndKeepsItOtherwise)
{
    TestDirectory dir;
    const fs::path settings = dir / "配置.ini";
    RecordingAudio windows = audioWithIds(kTwins, 1);
    FakeList list;
    list.items = kTwins;
    list.current = 2;
    playback::switchDevice(windows, list, settings);
    // The ID line follows the number and name.
    EXPECT_EQ(contents(settings), withId("3", "Headset (USB)", "{0.0.0}.{id-3}"));

    // The Linux build's library gives no IDs: its pick leaves the Windows one's line alone.
    RecordingAudio linuxLibrary = audioWithDevices({1, 2, 3});
    list.current = 0;
    // The pick rewrites number and name but leaves the ID line from the earlier pick as it was.
    playback::switchDevice(linuxLibrary, list, settings);
    EXPECT_EQ(contents(settings), withId("1", "Speakers", "{0.0.0}.{id-3}"));
}

struct RefreshRow {
    const char* name;
    Items before;
    int selected;
    std::vector<std::uint32_t> present; // the numbers the library lists now
    Items after;
    int selectedAfter;
};

// Outputs that went away are removed, unless selected; new ones are inserted by number; the
// selection follows its item. Worked row: twins with index 2 (number 3) selected and {3, 5}
// present: items 1 and 2 go, the selection moves from 2 to 0, and "Device 5" is appended.
const RefreshRow kRefreshRows[] = {
    {"nothing changed", kTwins, 1, {1, 2, 3}, kTwins, 1},
    {"an output gone, another new", kTwins, 0, {1, 3, 4}, {{"Speakers", 1}, {"Headset (USB)", 3}, {"Device 4", 4}}, 0},
    {"the selected output gone: it stays selected", kTwins, 2, {1, 2}, kTwins, 2},
    {"the selected one stays while those before it go", kTwins, 2, {3, 5}, {{"Headset (USB)", 3}, {"Device 5", 5}}, 0},
    {"one back into its place by number",
     {{"Speakers", 1}, {"Device 4", 4}},
     1,
     {1, 2, 4},
     {{"Speakers", 1}, {"Device 2", 2}, {"Device 4", 4}},
     2},
    {"an empty list filled, nothing selected", {}, -1, {1, 2}, {{"Device 1", 1}, {"Device 2", 2}}, -1},
};

TEST(OutputDevices, RefreshFollowsTheOutputsAndKeepsTheSelection)
{
    for (const RefreshRow& row : kRefreshRows) {
        SCOPED_TRACE(row.name);
        RecordingAudio audio;
        // Known numbers keep their old text, so only presence decides what changes.
        for (std::uint32_t device : row.present) {
            const auto known = std::find_if(row.before.begin(), row.before.end(),
                                            [&](const auto& item) { return item.second == std::int32_t(device); });
            audio.devices[device] = known != row.before.end() ? known->first : "Device " + std::to_string(device);
        }
        FakeList list;
        list.items = row.before;
        list.current = row.selected;

        playback::refreshDeviceList(audio, list);

        EXPECT_EQ(list.items, row.after);
        EXPECT_EQ(list.current, row.selectedAfter);
        // Refreshing only changes the list; no device is opened.
        EXPECT_EQ(initCalls(audio.calls), Calls{}) << "nothing is opened";
    }
}

struct NoteRow {
    const char* name;
    std::optional<std::string> file;
    int selected;
    std::vector<std::uint32_t> present;
    std::string note;
};

// The note is empty only when the selected item is the stored output and is present: a twin of the
// same name does not count, a stored output back after start-up stays noted until picked, and
// without a file the selected item's own presence decides.
const NoteRow kNoteRows[] = {
    {"the stored output selected and there", withId("3", "Headset (USB)", "{0.0.0}.{id-3}"), 2, {1, 2, 3}, ""},
    {"the stored output away: named, the default plays",
     withId("3", "Headset (USB)", "{0.0.0}.{id-3}"),
     2,
     {1, 2},
     "Headset (USB)"},
    {"its twin there does not count", withId("3", "Headset (USB)", "{0.0.0}.{id-3}"), 1, {1, 2}, "Headset (USB)"},
    {"missing at start-up, back now: still not in use until picked",
     withId("3", "Headset (USB)", "{0.0.0}.{id-3}"),
     0,
     {1, 2, 3},
     "Headset (USB)"},
    {"stored by name only, away", numberAndName("2", "Headset (USB)"), 1, {1}, "Headset (USB)"},
    {"no file: the selected item away", std::nullopt, 1, {1}, "Headset (USB)"},
    {"no file: the selected item there", std::nullopt, 1, {1, 2}, ""},
};

TEST(OutputDevices, NoteSaysWhenTheStoredOutputIsNotTheOneInUse)
{
    for (const NoteRow& row : kNoteRows) {
        SCOPED_TRACE(row.name);
        TestDirectory dir;
        const fs::path settings = dir / "配置.ini";
        if (row.file)
            std::ofstream(settings, std::ios::binary) << *row.file;
        RecordingAudio audio = audioWithIds(kTwins, 1);
        // Outputs not in present are dropped from the library, while the list still shows all
        // three.
        for (const auto& [text, device] : kTwins) {
            if (std::find(row.present.begin(), row.present.end(), std::uint32_t(device)) == row.present.end())
                audio.devices.erase(static_cast<std::uint32_t>(device));
        }
        FakeList list;
        list.items = kTwins;
        list.current = row.selected;

        playback::noteOutputInUse(audio, list, settings);

        EXPECT_EQ(list.missing, row.note);
    }
}

} // namespace
