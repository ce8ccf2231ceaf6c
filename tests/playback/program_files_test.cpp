// SPDX-License-Identifier: MIT
#include "program_files.h"
#include "test_directory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The library image in store layout, with bytes that a text-mode write would alter, and the export name that marks a
// build of our own library.
std::vector<unsigned char> libraryBlob()
{
    const std::string payload = std::string("\x7f"
                                            "ELF\r\n\0\x1a\xff",
                                            9) +
                                std::string(70000, 'x') + std::string("\0qlaudio_live_streams\0new build", 31);
    std::vector<unsigned char> blob(8 + payload.size());
    const std::int32_t header[2] = {1, static_cast<std::int32_t>(payload.size())};
    std::memcpy(blob.data(), header, sizeof header);
    std::memcpy(blob.data() + 8, payload.data(), payload.size());
    return blob;
}

const assets::EmbeddedBlob* asBlob(const std::vector<unsigned char>& bytes)
{
    return reinterpret_cast<const assets::EmbeddedBlob*>(bytes.data());
}

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

fs::perms permissions(const fs::path& path) { return fs::status(path).permissions(); }

std::vector<std::string> entries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The export name by which our own library is known, as its string table holds it.
constexpr const char* kOwnMarker = "qlaudio_live_streams\0";

constexpr fs::perms k0644 =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;

TEST(ProgramFiles, PathsLieBesideTheProgram)
{
    EXPECT_EQ(playback::programDirectory(), fs::canonical(QL_TEST_BINARY_DIR));
    EXPECT_EQ(playback::libraryFilePath(), fs::canonical(QL_TEST_BINARY_DIR) / "bass.dll");
    EXPECT_EQ(playback::settingsFilePath(), fs::canonical(QL_TEST_BINARY_DIR) / "配置.ini");
}

// A program file replaced or removed while the program runs (an upgrade, another start refreshing the per-user copy)
// still has its own folder, never the current one: the settings stay where they were. The test runs a copy of itself
// that removes its own file first.
TEST(ProgramFiles, ProgramRemovedWhileItRunsKeepsItsFolder)
{
    if (std::getenv("QL_REMOVE_MYSELF") != nullptr) {
        fs::remove(fs::read_symlink("/proc/self/exe"));
        std::printf("folder=%s\n", playback::programDirectory().c_str());
        return;
    }
    TestDirectory dir;
    const fs::path copy = dir.path() / "copy";
    fs::copy_file("/proc/self/exe", copy);
    const std::string command = "cd / && QL_REMOVE_MYSELF=1 '" + copy.string() +
                                "' --gtest_filter=ProgramFiles.ProgramRemovedWhileItRunsKeepsItsFolder";
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, child) != nullptr)
        output += buffer;
    ::pclose(child);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_NE(output.find("folder=" + dir.path().string() + "\n"), std::string::npos) << output;
}

TEST(ProgramFiles, MissingLibraryIsWrittenExactlyAndMarkedReadable)
{
    TestDirectory dir;
    const auto blob = libraryBlob();
    const fs::path path = dir / "bass.dll";

    EXPECT_EQ(playback::installLibraryFile(path, asBlob(blob)), playback::LibraryFileOutcome::Ready);
    playback::markLibraryFileHidden(path);

    EXPECT_EQ(contents(path), std::string(blob.begin() + 8, blob.end()));
    EXPECT_EQ(permissions(path), k0644);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"bass.dll"}); // no temporary file left behind
}

// Our own library of another build (what an upgrade leaves) is rewritten; anything else is the user's and is used as
// it is, whatever it holds.
TEST(ProgramFiles, OwnOtherBuildIsReplacedAndAnythingElseKept)
{
    const auto blob = libraryBlob();
    const std::string ours(blob.begin() + 8, blob.end());
    const std::string olderOwn = "\x7f"
                                 "ELF older build" +
                                 std::string(kOwnMarker, 21) + "...";
    struct Row {
        const char* name;
        void (*make)(const fs::path&, const std::string& ours, const std::string& olderOwn);
        playback::LibraryFileOutcome outcome;
        fs::file_type type;
        bool oursAfter; // false: what was there is still there
    };
    using O = playback::LibraryFileOutcome;
    const Row rows[] = {
        {"our older build",
         [](const fs::path& p, const auto&, const auto& old) { std::ofstream(p, std::ios::binary) << old; }, O::Ready,
         fs::file_type::regular, true},
        {"the same build",
         [](const fs::path& p, const auto& same, const auto&) { std::ofstream(p, std::ios::binary) << same; }, O::Ready,
         fs::file_type::regular, true},
        {"another maker's",
         [](const fs::path& p, const auto&, const auto&) { std::ofstream(p, std::ios::binary) << "MZ older version"; },
         O::Foreign, fs::file_type::regular, false},
        {"marker outside a library",
         [](const fs::path& p, const auto&, const auto&) {
             std::ofstream(p, std::ios::binary) << "text " << std::string(kOwnMarker, 21);
         },
         O::Foreign, fs::file_type::regular, false},
        {"empty file", [](const fs::path& p, const auto&, const auto&) { std::ofstream{p}; }, O::Foreign,
         fs::file_type::regular, false},
        {"dangling link", [](const fs::path& p, const auto&, const auto&) { fs::create_symlink("nowhere", p); },
         O::Foreign, fs::file_type::symlink, false},
        {"directory", [](const fs::path& p, const auto&, const auto&) { fs::create_directory(p); }, O::Foreign,
         fs::file_type::directory, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestDirectory dir;
        const fs::path path = dir / "bass.dll";
        row.make(path, ours, olderOwn);
        const std::string before = row.type == fs::file_type::regular ? contents(path) : "";

        EXPECT_EQ(playback::installLibraryFile(path, asBlob(blob)), row.outcome);

        EXPECT_EQ(fs::symlink_status(path).type(), row.type);
        if (row.type == fs::file_type::regular) {
            EXPECT_EQ(contents(path), row.oursAfter ? ours : before);
        }
        EXPECT_EQ(entries(dir.path()).size(), 1u);
    }
}

// The real library, as built for this system, is recognised as ours; the test libraries that stand in for another
// maker's are not.
TEST(ProgramFiles, BuiltLibraryIsOursAndStandInsAreNot)
{
    EXPECT_TRUE(playback::isOwnLibrary(contents(QL_AUDIOLIB_FILE)));
    EXPECT_FALSE(playback::isOwnLibrary(contents(QL_FAKE_LIBRARY)));
    EXPECT_FALSE(playback::isOwnLibrary(contents(QL_MIC_LIBRARY)));
}

TEST(ProgramFiles, MarkingMakesAReadOnlyFileWritableButLeavesADirectoryAlone)
{
    TestDirectory dir;
    const fs::path file = dir / "bass.dll";
    std::ofstream(file) << "x";
    fs::permissions(file, fs::perms::owner_read | fs::perms::others_read);
    const fs::path directory = dir / "other";
    fs::create_directory(directory);
    fs::permissions(directory, fs::perms::owner_all);

    playback::markLibraryFileHidden(file);
    playback::markLibraryFileHidden(directory);
    playback::markLibraryFileHidden(dir / "missing");

    EXPECT_EQ(permissions(file), k0644);
    EXPECT_EQ(permissions(directory), fs::perms::owner_all);
}

} // namespace
