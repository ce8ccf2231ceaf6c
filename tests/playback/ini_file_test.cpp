// SPDX-License-Identifier: MIT
#include "ini_file.h"
#include "test_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <random>

namespace fs = std::filesystem;

namespace {

// 设置 and 通道 as the Windows build stores them (GBK), written out byte by byte so the fixtures do not depend on the
// converter under test.
const std::string kSection = "\xC9\xE8\xD6\xC3";
const std::string kKey = "\xCD\xA8\xB5\xC0";
const std::string kVolumeKey = "\xD2\xF4\xC1\xBF"; // 音量
const std::string kOtherSection = "\xC6\xE4\xCB\xFB"; // 其他

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void store(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Row {
    const char* name;
    std::optional<std::string> file; // nothing: no file at all
    std::string section;             // UTF-8, as the program passes it
    std::string key;
    std::string read;                // UTF-8
    std::string written;             // the file after writing "5"
};

const Row kRows[] = {
    {"no file", std::nullopt, "设置", "通道", "", "[" + kSection + "]\r\n" + kKey + "=5\r\n"},
    {"empty file", "", "设置", "通道", "", "[" + kSection + "]\r\n" + kKey + "=5\r\n"},
    {"GBK file", "[" + kSection + "]\r\n" + kKey + "=2\r\n", "设置", "通道", "2",
     "[" + kSection + "]\r\n" + kKey + "=5\r\n"},
    {"UTF-8 names and LF line ends", "[设置]\n通道=3\n", "设置", "通道", "3", "[设置]\n通道=5\n"},
    {"UTF-8 byte order mark", "\xEF\xBB\xBF[设置]\r\n通道=3\r\n", "设置", "通道", "3",
     "\xEF\xBB\xBF[设置]\r\n通道=5\r\n"},
    {"other sections, comments and blanks kept",
     "; device\r\n[" + kOtherSection + "]\r\n" + kKey + "=9\r\n\r\n[ " + kSection + " ]\r\n;" + kKey + "=8\r\n"
         + kVolumeKey + "=3\r\n  " + kKey + " =  1 \r\n[x]\r\n" + kKey + "=7\r\n",
     "设置", "通道", "1",
     "; device\r\n[" + kOtherSection + "]\r\n" + kKey + "=9\r\n\r\n[ " + kSection + " ]\r\n;" + kKey + "=8\r\n"
         + kVolumeKey + "=3\r\n  " + kKey + " =5\r\n[x]\r\n" + kKey + "=7\r\n"},
    {"names without regard to case", "[Settings]\r\nDevice=4\r\n", "SETTINGS", "device", "4",
     "[Settings]\r\nDevice=5\r\n"},
    {"first of two keys", "[" + kSection + "]\r\n" + kKey + "=1\r\n" + kKey + "=2\r\n", "设置", "通道", "1",
     "[" + kSection + "]\r\n" + kKey + "=5\r\n" + kKey + "=2\r\n"},
    {"key added after the section's last entry",
     "[" + kSection + "]\r\n" + kVolumeKey + "=3\r\n\r\n[x]\r\na=b\r\n", "设置", "通道", "",
     "[" + kSection + "]\r\n" + kVolumeKey + "=3\r\n" + kKey + "=5\r\n\r\n[x]\r\na=b\r\n"},
    {"key only in another section", "[x]\r\n" + kKey + "=9\r\n", "设置", "通道", "",
     "[x]\r\n" + kKey + "=9\r\n[" + kSection + "]\r\n" + kKey + "=5\r\n"},
    {"last line without line end", "[" + kSection + "]\r\n" + kKey + "=8", "设置", "通道", "8",
     "[" + kSection + "]\r\n" + kKey + "=5"},
    {"section appended after a last line without line end", "a=b", "设置", "通道", "",
     "a=b\r\n[" + kSection + "]\r\n" + kKey + "=5\r\n"},
    {"full-width digit in GBK", "[" + kSection + "]\r\n" + kKey + "=\xA3\xB2\r\n", "设置", "通道", "２",
     "[" + kSection + "]\r\n" + kKey + "=5\r\n"},
    {"full-width digit in UTF-8", "[设置]\r\n通道=２\r\n", "设置", "通道", "２", "[设置]\r\n通道=5\r\n"},
    {"invalid value bytes replaced", "[" + kSection + "]\r\n" + kKey + "=\xFF" "1\xFE\r\n", "设置", "通道",
     "\xEF\xBF\xBD" "1\xEF\xBF\xBD", "[" + kSection + "]\r\n" + kKey + "=5\r\n"},
};

TEST(IniFile, ReadsAndWritesLikeTheWindowsBuild)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        TestDirectory dir;
        const fs::path path = dir / "配置.ini";
        if (row.file)
            store(path, *row.file);

        EXPECT_EQ(playback::readIniValue(path, row.section, row.key), row.read);
        playback::writeIniValue(path, row.section, row.key, "5");
        EXPECT_EQ(contents(path), row.written);
        EXPECT_EQ(playback::readIniValue(path, row.section, row.key), "5");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

TEST(IniFile, DirectoryInPlaceOfTheFileReadsEmptyAndStays)
{
    TestDirectory dir;
    const fs::path path = dir / "配置.ini";
    fs::create_directory(path);

    EXPECT_EQ(playback::readIniValue(path, "设置", "通道"), "");
    playback::writeIniValue(path, "设置", "通道", "5");

    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(IniFile, BinaryGarbageReadsEmptyAndKeepsItsBytesOnWrite)
{
    TestDirectory dir;
    const fs::path path = dir / "配置.ini";
    std::mt19937 random(3);
    std::string garbage;
    for (int i = 0; i < 64 * 1024; ++i)
        garbage.push_back(static_cast<char>(random()));
    garbage += "\n"; // so the appended section starts on a line of its own
    store(path, garbage);

    EXPECT_EQ(playback::readIniValue(path, "设置", "通道"), "");
    playback::writeIniValue(path, "设置", "通道", "5");

    const std::string after = contents(path);
    EXPECT_EQ(after.substr(0, garbage.size()), garbage);
    EXPECT_EQ(playback::readIniValue(path, "设置", "通道"), "5");
}

TEST(IniFile, TenMegabyteFileIsSearchedOnlyAtItsStartButRewrittenWhole)
{
    const std::string filler = [] {
        std::string lines;
        while (lines.size() < 10 * 1024 * 1024)
            lines += "padding=0123456789012345678901234567890123456789\r\n";
        return lines;
    }();
    struct Case {
        const char* name;
        std::string file;
        std::string read;
    };
    const Case cases[] = {
        {"key at the start", "[" + kSection + "]\r\n" + kKey + "=3\r\n" + filler, "3"},
        {"key past the first MiB", "[x]\r\n" + filler + "[" + kSection + "]\r\n" + kKey + "=3\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDirectory dir;
        const fs::path path = dir / "配置.ini";
        store(path, c.file);

        EXPECT_EQ(playback::readIniValue(path, "设置", "通道"), c.read);
        playback::writeIniValue(path, "设置", "通道", "4");

        const std::string after = contents(path);
        EXPECT_EQ(after.size(), c.file.size());
        EXPECT_NE(after.find(kKey + "=4\r\n"), std::string::npos);
    }
}

TEST(IniFile, RemovesOneKeyAndKeepsEveryOtherByte)
{
    const std::string device = "[" + kSection + "]\r\n" + kKey + "=2\r\n";
    struct Case {
        const char* name;
        std::optional<std::string> file;
        std::string section;
        std::string key;
        std::optional<std::string> after; // nothing: no file afterwards
    };
    const Case cases[] = {
        {"one of two keys", device + "[音效]\r\n按钮7=/a.wav\r\n按钮8=/b.wav\r\n", "音效", "按钮7",
         device + "[音效]\r\n按钮8=/b.wav\r\n"},
        {"last key takes its section line along", device + "[音效]\r\n按钮7=/a.wav\r\n[x]\r\ny=1\r\n", "音效", "按钮7",
         device + "[x]\r\ny=1\r\n"},
        {"section with a comment stays", "[音效]\r\n; mine\r\n按钮7=/a.wav\r\n", "音效", "按钮7",
         "[音效]\r\n; mine\r\n"},
        {"GBK section name", device, "设置", "通道", ""},
        {"last line without line end", device + "[音效]\r\n按钮8=/b.wav\r\n按钮7=/a.wav", "音效", "按钮7",
         device + "[音效]\r\n按钮8=/b.wav\r\n"},
        {"missing key", device + "[音效]\r\n按钮8=/b.wav\r\n", "音效", "按钮7", device + "[音效]\r\n按钮8=/b.wav\r\n"},
        {"key only in another section", device, "音效", "通道", device},
        {"no file", std::nullopt, "音效", "按钮7", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDirectory dir;
        const fs::path path = dir / "配置.ini";
        if (c.file)
            store(path, *c.file);

        playback::removeIniValue(path, c.section, c.key);

        EXPECT_EQ(fs::exists(path), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(contents(path), *c.after);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), c.after ? 1 : 0);
    }
}

TEST(IniFile, WritingThenRemovingANewSectionGivesTheOldBytesBack)
{
    TestDirectory dir;
    const fs::path path = dir / "配置.ini";
    const std::string original =
        "; device\r\n[" + kOtherSection + "]\r\n" + kKey + "=9\r\n\r\n[" + kSection + "]\r\n" + kKey + "=1\r\n";
    store(path, original);

    playback::writeIniValue(path, "音效", "按钮7", "/home/主播/笑声.wav", playback::ValueEncoding::Utf8);
    playback::writeIniValue(path, "音效", "按钮9", "/b.flac", playback::ValueEncoding::Utf8);
    EXPECT_EQ(playback::readIniValue(path, "音效", "按钮7"), "/home/主播/笑声.wav");
    EXPECT_EQ(contents(path).substr(0, original.size()), original);
    EXPECT_NE(contents(path).find("=/home/主播/笑声.wav\r\n"), std::string::npos);
    playback::removeIniValue(path, "音效", "按钮9");
    playback::removeIniValue(path, "音效", "按钮7");

    EXPECT_EQ(contents(path), original);
}

TEST(IniFile, ValuesReadBackAsWrittenInEitherEncoding)
{
    using playback::ValueEncoding;
    struct Case {
        std::string value;
        ValueEncoding encoding;
        std::string stored; // the value's bytes in the file
    };
    const Case cases[] = {
        {"耳机", ValueEncoding::Gbk, "\xB6\xFA\xBB\xFA"},
        {"耳机", ValueEncoding::Utf8, "耳机"},
        {"Headset (USB) [2]", ValueEncoding::Utf8, "Headset (USB) [2]"},
        {"a=b [设置]", ValueEncoding::Utf8, "a=b [设置]"},
        {"Ω 😀", ValueEncoding::Gbk, "Ω 😀"}, // GBK cannot hold it: kept in UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TestDirectory dir;
        const fs::path path = dir / "配置.ini";
        store(path, "[" + kSection + "]\r\n" + kKey + "=2\r\n");
        const playback::IniEntry entries[] = {{"通道", "3"}, {"名称", c.value, c.encoding}};

        playback::writeIniValues(path, "设置", entries);

        EXPECT_EQ(contents(path), "[" + kSection + "]\r\n" + kKey + "=3\r\n\xC3\xFB\xB3\xC6=" + c.stored + "\r\n");
        EXPECT_EQ(playback::readIniValue(path, "设置", "名称"), c.value);
        EXPECT_EQ(playback::readIniValue(path, "设置", "通道"), "3");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

} // namespace
