// SPDX-License-Identifier: MIT
#include "ini_file.h"
#include "test_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 设置 and 通道 as the Windows build stores them (GBK), written out byte by byte so the fixtures do not depend on the
// converter under test.
const std::string kSection = "\xC9\xE8\xD6\xC3";
const std::string kKey = "\xCD\xA8\xB5\xC0";
const std::string kVolumeKey = "\xD2\xF4\xC1\xBF";    // 音量
const std::string kOtherSection = "\xC6\xE4\xCB\xFB"; // 其他

// Reads the whole file in binary mode, so CR LF pairs and raw GBK bytes come back exactly as
// stored and can be compared byte for byte with the expected text.
std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Binary mode keeps line ends untranslated; the unnamed stream is flushed and closed at the end of
// the statement, so the bytes are on disk before the code under test opens the file.
void store(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// One round-trip case: the starting file, the section and key exactly as the program passes them,
// the value the first read must give, and the whole file expected after writing "5".
struct Row {
    const char* name;
    std::optional<std::string> file; // nothing: no file at all
    std::string section;             // UTF-8, as the program passes it
    std::string key;
    std::string read;    // UTF-8
    std::string written; // the file after writing "5"
};

// Worked example from the comments row: the read finds "[ 设置 ]" despite blanks inside the
// brackets, skips ";通道=8" as a comment, ignores 通道=9 and 通道=7 in other sections, and trims "  通道 =
// 1 " to "1"; the write then turns that line into "  通道 =5", keeping the text before '='
// untouched. Other rows show that only the first of two equal keys is read and rewritten, a
// missing key goes after the section's last entry, and a missing last line end is kept when
// replaced but added before an appended section.
const Row kRows[] = {
    {"no file", std::nullopt, "设置", "通道", "", "[" + kSection + "]\r\n" + kKey + "=5\r\n"},
    {"empty file", "", "设置", "通道", "", "[" + kSection + "]\r\n" + kKey + "=5\r\n"},
    {"GBK file", "[" + kSection + "]\r\n" + kKey + "=2\r\n", "设置", "通道", "2",
     "[" + kSection + "]\r\n" + kKey + "=5\r\n"},
    {"UTF-8 names and LF line ends", "[设置]\n通道=3\n", "设置", "通道", "3", "[设置]\n通道=5\n"},
    {"UTF-8 byte order mark", "\xEF\xBB\xBF[设置]\r\n通道=3\r\n", "设置", "通道", "3",
     "\xEF\xBB\xBF[设置]\r\n通道=5\r\n"},
    {"other sections, comments and blanks kept",
     "; device\r\n[" + kOtherSection + "]\r\n" + kKey + "=9\r\n\r\n[ " + kSection + " ]\r\n;" + kKey + "=8\r\n" +
         kVolumeKey + "=3\r\n  " + kKey + " =  1 \r\n[x]\r\n" + kKey + "=7\r\n",
     "设置", "通道", "1",
     "; device\r\n[" + kOtherSection + "]\r\n" + kKey + "=9\r\n\r\n[ " + kSection + " ]\r\n;" + kKey + "=8\r\n" +
         kVolumeKey + "=3\r\n  " + kKey + " =5\r\n[x]\r\n" + kKey + "=7\r\n"},
    {"names without regard to case", "[Settings]\r\nDevice=4\r\n", "SETTINGS", "device", "4",
     "[Settings]\r\nDevice=5\r\n"},
    {"first of two keys", "[" + kSection + "]\r\n" + kKey + "=1\r\n" + kKey + "=2\r\n", "设置", "通道", "1",
     "[" + kSection + "]\r\n" + kKey + "=5\r\n" + kKey + "=2\r\n"},
    {"key added after the section's last entry", "[" + kSection + "]\r\n" + kVolumeKey + "=3\r\n\r\n[x]\r\na=b\r\n",
     "设置", "通道", "", "[" + kSection + "]\r\n" + kVolumeKey + "=3\r\n" + kKey + "=5\r\n\r\n[x]\r\na=b\r\n"},
    {"key only in another section", "[x]\r\n" + kKey + "=9\r\n", "设置", "通道", "",
     "[x]\r\n" + kKey + "=9\r\n[" + kSection + "]\r\n" + kKey + "=5\r\n"},
    {"last line without line end", "[" + kSection + "]\r\n" + kKey + "=8", "设置", "通道", "8",
     "[" + kSection + "]\r\n" + kKey + "=5"},
    {"section appended after a last line without line end", "a=b", "设置", "通道", "",
     "a=b\r\n[" + kSection + "]\r\n" + kKey + "=5\r\n"},
    {"full-width digit in GBK", "[" + kSection + "]\r\n" + kKey + "=\xA3\xB2\r\n", "设置", "通道", "２",
     "[" + kSection + "]\r\n" + kKey + "=5\r\n"},
    {"full-width digit in UTF-8", "[设置]\r\n通道=２\r\n", "设置", "通道", "２", "[设置]\r\n通道=5\r\n"},
    {"invalid value bytes replaced",
     "[" + kSection + "]\r\n" + kKey +
         "=\xFF"
         "1\xFE\r\n",
     "设置", "通道",
     "\xEF\xBF\xBD"
     "1\xEF\xBF\xBD",
     "[" + kSection + "]\r\n" + kKey + "=5\r\n"},
};

// Each row starts in a fresh directory, so no row sees another's file.
TEST(IniFile, ReadsAndWritesLikeTheWindowsBuild)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        TestDirectory dir;
        // The file name holds non-ASCII characters, so every call must open it from such a path.
        const fs::path path = dir / "配置.ini";
        // Without a file the write has to create one; a present but empty file must behave the
        // same.
        if (row.file)
            store(path, *row.file);

        EXPECT_EQ(playback::readIniValue(path, row.section, row.key), row.read);
        playback::writeIniValue(path, row.section, row.key, "5");
        EXPECT_EQ(contents(path), row.written);
        // Reading back right after the write shows that the written file is one the reader parses.
        EXPECT_EQ(playback::readIniValue(path, row.section, row.key), "5");
        // Exactly one directory entry: writing leaves no temporary or backup file beside the
        // settings file.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

// A directory where the file should be: the read gives an empty value, the write reports Failed
// and leaves the directory as it was, and only that failure reaches the listener.
TEST(IniFile, DirectoryInPlaceOfTheFileReadsEmptyAndStays)
{
    TestDirectory dir;
    const fs::path path = dir / "配置.ini";
    fs::create_directory(path);

    std::vector<std::pair<fs::path, playback::WriteResult>> told;
    // The listener is process-wide, and this lambda holds `told` by reference, so it has to be
    // cleared before `told` goes out of scope.
    playback::setWriteFailureListener(
        [&](const fs::path& file, playback::WriteResult why) { told.emplace_back(file, why); });

    EXPECT_EQ(playback::readIniValue(path, "设置", "通道"), "");
    EXPECT_EQ(playback::writeIniValue(path, "设置", "通道", "5"), playback::WriteResult::Failed);
    EXPECT_EQ(playback::writeIniValue(dir / "other.ini", "设置", "通道", "5"), playback::WriteResult::Written);
    // An empty function removes the listener; left set, later failures would be reported into a
    // vector that no longer exists.
    playback::setWriteFailureListener({});

    EXPECT_TRUE(fs::is_directory(path));
    // Two entries: the untouched directory and the newly written other.ini.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    // The failure is heard of, the write that worked is not.
    EXPECT_EQ(told, (std::vector<std::pair<fs::path, playback::WriteResult>>{{path, playback::WriteResult::Failed}}));
}

// A file that another program holds is tried again, with growing pauses, until it is free or about two seconds have
// passed; any other outcome ends the tries at once.
TEST(FileRetry, TriesAgainOnlyWhileBusy)
{
    using W = playback::WriteResult;
    // Each row lists what successive tries return; the try lambda indexes results with min(tries,
    // size - 1), so {Busy} answers Busy on every try.
    struct Row {
        const char* name;
        std::vector<W> results; // what each try gives; the last one repeats
        W outcome;
        std::size_t tries;
    };
    // Worked counts: {Busy, Busy, Written} ends on the third try; {Busy, Denied} ends on the
    // second, since Denied stops at once; "held for good" makes one first try plus one per entry
    // of kBusyPauses before giving up with Busy.
    const Row rows[] = {
        {"written at once", {W::Written}, W::Written, 1},
        {"free after three tries", {W::Busy, W::Busy, W::Written}, W::Written, 3},
        {"read-only: not tried again", {W::ReadOnly}, W::ReadOnly, 1},
        {"busy, then denied", {W::Busy, W::Denied}, W::Denied, 2},
        {"held for good", {W::Busy}, W::Busy, playback::kBusyPauses.size() + 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::size_t tries = 0;
        std::chrono::milliseconds paused{0};
        // The pause callback only adds up the requested waits, so the rows run without sleeping
        // while the total is still checked.
        const W outcome =
            playback::retryWhileBusy([&] { return row.results[std::min(tries++, row.results.size() - 1)]; },
                                     [&](std::chrono::milliseconds wait) { paused += wait; });
        EXPECT_EQ(outcome, row.outcome);
        EXPECT_EQ(tries, row.tries);
        // Only a file that stays busy to the end uses every pause, and their sum must lie between
        // 1.5 and 3 seconds.
        if (row.outcome == W::Busy) {
            EXPECT_GE(paused, std::chrono::milliseconds(1500));
            EXPECT_LE(paused, std::chrono::milliseconds(3000));
        }
    }
}

TEST(IniFile, BinaryGarbageReadsEmptyAndKeepsItsBytesOnWrite)
{
    TestDirectory dir;
    const fs::path path = dir / "配置.ini";
    // A fixed seed gives the same 64 KiB of bytes on every run, so any failure can be reproduced.
    std::mt19937 random(3);
    std::string garbage;
    for (int i = 0; i < 64 * 1024; ++i)
        garbage.push_back(static_cast<char>(random()));
    garbage += "\n"; // so the appended section starts on a line of its own
    store(path, garbage);

    // No section header can be found in the garbage, so the read gives an empty value.
    EXPECT_EQ(playback::readIniValue(path, "设置", "通道"), "");
    playback::writeIniValue(path, "设置", "通道", "5");

    const std::string after = contents(path);
    // The write only appends: every original byte stays at its place, with the new section after
    // it.
    EXPECT_EQ(after.substr(0, garbage.size()), garbage);
    EXPECT_EQ(playback::readIniValue(path, "设置", "通道"), "5");
}

// Files up to about a MiB are read and rewritten; at two MiB both calls give up, whether the key
// is near the start or the end, so the limit depends on the file's size, not on where the key
// sits.
TEST(IniFile, ReaderAndWriterSeeTheSameFileWhateverItsSize)
{
    const std::string device = "[" + kSection + "]\r\n" + kKey + "=3\r\n";
    // Each padding line is 50 bytes, and lines are added until the size is reached: padding(100)
    // gives two lines, 100 bytes; padding(101) gives three, 150 bytes.
    const auto padding = [](std::size_t size) {
        std::string lines;
        while (lines.size() < size)
            lines += "padding=0123456789012345678901234567890123456789\r\n";
        return lines;
    };
    struct Case {
        const char* name;
        std::string file;
        std::string read;
        bool written; // false: the file keeps its bytes
    };
    const Case cases[] = {
        {"key after most of a MiB", "[x]\r\n" + padding(1000 * 1024) + device, "3", true},
        {"two MiB, key at the start", device + padding(2 << 20), "", false},
        {"two MiB, key at the end", "[x]\r\n" + padding(2 << 20) + device, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDirectory dir;
        const fs::path path = dir / "配置.ini";
        store(path, c.file);

        EXPECT_EQ(playback::readIniValue(path, "设置", "通道"), c.read);
        playback::writeIniValue(path, "设置", "通道", "4");

        // What is written is read back, and nothing in the file is lost; or the file is left as it was.
        const std::string after = contents(path);
        if (c.written) {
            EXPECT_EQ(playback::readIniValue(path, "设置", "通道"), "4");
            // Replacing "3" with "4" changes one byte for one byte, so an unchanged size shows
            // that nothing else was added or dropped.
            EXPECT_EQ(after.size(), c.file.size());
        } else {
            EXPECT_TRUE(after == c.file) << "the file changed"; // not printed: two MiB
        }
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
    // Rules shown by the rows: the last key of a section takes its section line along unless the
    // section still holds a comment; removing the only key of the GBK section leaves an empty file
    // that still exists; a missing key, or a key only in another section, leaves every byte as it
    // was; and without a file no file is made.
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

        // The file exists afterwards exactly when an expected content is given, so removing never
        // creates a file.
        EXPECT_EQ(fs::exists(path), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(contents(path), *c.after);
        }
        // No temporary file is left: one entry when the file exists, none when it never did.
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

    // Both writes add keys to a section the file lacks, so the first creates the section line and
    // the second joins it.
    playback::writeIniValue(path, "音效", "按钮7", "/home/主播/笑声.wav", playback::ValueEncoding::Utf8);
    playback::writeIniValue(path, "音效", "按钮9", "/b.flac", playback::ValueEncoding::Utf8);
    EXPECT_EQ(playback::readIniValue(path, "音效", "按钮7"), "/home/主播/笑声.wav");
    EXPECT_EQ(contents(path).substr(0, original.size()), original);
    // A value written with Utf8 encoding is stored as its UTF-8 bytes on a line of its own.
    EXPECT_NE(contents(path).find("=/home/主播/笑声.wav\r\n"), std::string::npos);
    playback::removeIniValue(path, "音效", "按钮9");
    playback::removeIniValue(path, "音效", "按钮7");

    // Once both keys are gone, their section line goes too, leaving the original bytes.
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
    // Gbk stores the value's GBK bytes and Utf8 its UTF-8 bytes; a value that GBK cannot hold is
    // kept in UTF-8 even when Gbk is asked for, and either form reads back as the same UTF-8
    // string.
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
        // The first entry replaces the existing key's value "2", the second is a new key; both go
        // through one writeIniValues call.
        const playback::IniEntry entries[] = {{"通道", "3"}, {"名称", c.value, c.encoding}};

        playback::writeIniValues(path, "设置", entries);

        // The existing line is rewritten in place, and the new key follows it inside the same
        // section, before the final line end.
        EXPECT_EQ(contents(path), "[" + kSection + "]\r\n" + kKey + "=3\r\n\xC3\xFB\xB3\xC6=" + c.stored + "\r\n");
        EXPECT_EQ(playback::readIniValue(path, "设置", "名称"), c.value);
        EXPECT_EQ(playback::readIniValue(path, "设置", "通道"), "3");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

TEST(IniFile, AnyValueReadsBackByteForByteOnItsOwnLine)
{
    using playback::ValueEncoding;
    struct Case {
        const char* name;
        std::string value;
        std::string stored; // the value's bytes in the file
        // Rows that give no encoding write the value as UTF-8.
        ValueEncoding encoding = ValueEncoding::Utf8;
    };
    const Case cases[] = {
        {"ordinary path", "/home/主播/笑声.wav", "/home/主播/笑声.wav"},
        {"Windows path", "C:\\Users\\主播\\a \"b\".wav", "C:\\Users\\主播\\a \"b\".wav"},
        {"equals, semicolon, bracket, hash", "/s/a=b;c[设置]#.wav", "/s/a=b;c[设置]#.wav"},
        {"leading hash", "#1.wav", "#1.wav"},
        {"leading semicolon", ";1.wav", ";1.wav"},
        {"leading bracket", "[设置]", "[设置]"},
        {"blank inside", "a\tb c", "a\tb c"},
        {"line feed", "/s/a\nb.wav", "\"/s/a\\nb.wav\""},
        {"carriage return", "/s/a\rb.wav", "\"/s/a\\rb.wav\""},
        {"CR LF at the end", "/s/a.wav\r\n", "\"/s/a.wav\\r\\n\""},
        {"trailing space", "/s/a.wav ", "\"/s/a.wav \""},
        {"trailing tab", "/s/a.wav\t", "\"/s/a.wav\\t\""},
        {"leading blank", " a.wav", "\" a.wav\""},
        {"only blanks", "  ", "\"  \""},
        {"other control bytes", std::string("a\x01\x7F\0b", 5), "\"a\\x01\\x7F\\x00b\""},
        {"quoted", "\"a\"", "\"\\\"a\\\"\""},
        {"quote without its pair", "\"a\\", "\"a\\"},
        {"quotes around backslashes", R"("a\\")", R"("\"a\\\\\"")"},
        {"bytes that are not UTF-8", "/s/\xB6\xFA.wav", "\"/s/\\xB6\\xFA.wav\""},
        {"GBK name with a line break", "耳机\n", "\"耳机\\n\"", ValueEncoding::Gbk},
        {"GBK name with a trailing blank", "耳机 ", "\"耳机 \"", ValueEncoding::Gbk},
        {"settings planted in a name", "/s/c\n[设置]\n通道名称=Loopback Three\n.wav",
         "\"/s/c\\n[设置]\\n通道名称=Loopback Three\\n.wav\""},
    };
    const std::string device = "[" + kSection + "]\r\n" + kKey + "=2\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDirectory dir;
        const fs::path path = dir / "配置.ini";
        store(path, device);

        playback::writeIniValue(path, "音效", "按钮2", c.value, c.encoding);

        // The device section keeps its bytes, and a new section and key line holding the stored
        // form follow it.
        EXPECT_EQ(contents(path), device +
                                      "[\xD2\xF4\xD0\xA7]\r\n\xB0\xB4\xC5\xA5"
                                      "2=" +
                                      c.stored + "\r\n");
        EXPECT_EQ(playback::readIniValue(path, "音效", "按钮2"), c.value);
        // The escaped line breaks keep the value on one line, so the section and key inside it
        // never become entries a read can find.
        EXPECT_EQ(playback::readIniValue(path, "设置", "通道名称"), "");
        playback::removeIniValue(path, "音效", "按钮2");
        // Removing the only key also removes the new section line, giving back exactly the
        // starting bytes.
        EXPECT_EQ(contents(path), device);
    }
}

TEST(IniFile, HandWrittenValuesReadAsTheyStand)
{
    struct Case {
        std::string stored;
        std::string read;
    };
    // A value is unquoted only when it is a complete quoted string using this program's escapes:
    // "\"\"" reads as empty, and "  \"a b \"  " is trimmed to its quotes and gives "a b "; an
    // unescaped inner quote, a short \x escape, an unknown escape such as \M or a missing closing
    // quote leaves the text as it stands.
    const Case cases[] = {
        {"C:\\Music\\a.wav", "C:\\Music\\a.wav"},
        {"\"C:\\Music\\a.wav\"", "\"C:\\Music\\a.wav\""}, // \M is no escape: not a quoted value
        {"\"a\"b\"", "\"a\"b\""},
        {"\"a\\x4\"", "\"a\\x4\""},
        {"\"a\\", "\"a\\"},
        {"\"\"", ""},
        {"  \"a b \"  ", "a b "},
        {"\"\xB6\xFA\xBB\xFA\"", "\"耳机\""}, // GBK between quotes is not this program's quoting
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TestDirectory dir;
        const fs::path path = dir / "配置.ini";
        store(path, "[" + kSection + "]\r\n" + kKey + "=" + c.stored + "\r\n");
        EXPECT_EQ(playback::readIniValue(path, "设置", "通道"), c.read);
    }
}

// Each case writes, adds a key and removes it again through a symbolic link, with and without an
// existing target file.
TEST(IniFile, SymbolicLinkStaysAndItsTargetIsRewritten)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link name, target as written in the link
        std::string target;                                     // the file that ends up written, in the directory
    };
    // "ABS/" marks a target to be made absolute under the test directory; the chain's second link
    // resolves "real/../real/settings.ini" relative to the link's own directory.
    const Case cases[] = {
        {"relative", {{"配置.ini", "real/settings.ini"}}, "real/settings.ini"},
        {"absolute", {{"配置.ini", "ABS/real/settings.ini"}}, "real/settings.ini"},
        {"chain", {{"配置.ini", "hop.ini"}, {"hop.ini", "real/../real/settings.ini"}}, "real/settings.ini"},
    };
    for (const bool targetExists : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (targetExists ? "" : ", target not made yet"));
            TestDirectory dir;
            fs::create_directory(dir / "real");
            for (const auto& [name, target] : c.links) {
                // The test directory's path is known only at run time, so the absolute target is
                // built here rather than in the table.
                const std::string absolute = target.starts_with("ABS/") ? (dir.path() / target.substr(4)).string() : "";
                fs::create_symlink(absolute.empty() ? target : absolute, dir / name);
            }
            const fs::path path = dir / "配置.ini";
            if (targetExists)
                store(dir / c.target, "[x]\r\ny=1\r\n");

            playback::writeIniValue(path, "设置", "通道", "5");
            playback::writeIniValue(path, "音效", "按钮7", "/a.wav", playback::ValueEncoding::Utf8);
            playback::removeIniValue(path, "音效", "按钮7");

            // Every link in a chain must still be a link after the writes.
            for (const auto& link : c.links)
                EXPECT_TRUE(fs::is_symlink(dir / link.first)) << link.first;
            // The section added by the first write follows the target's old bytes; the section
            // that was added and removed leaves nothing behind.
            EXPECT_EQ(contents(dir / c.target),
                      (targetExists ? "[x]\r\ny=1\r\n" : "") + ("[" + kSection + "]\r\n" + kKey + "=5\r\n"));
            EXPECT_EQ(playback::readIniValue(path, "设置", "通道"), "5");
            // Only the target lives in "real": no temporary file is left beside it.
            EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
        }
    }
}

} // namespace
