// SPDX-License-Identifier: MIT
// The settings file and the library file on Windows' own file system rules, under Wine: another program holding a
// file without sharing it, a read-only settings file, a hidden library of ours replaced.
#include "ini_file.h"
#include "program_files.h"
#include "test_directory.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Opens path with no sharing at all, as a virus scanner may; closing the handle lets go.
HANDLE holdWithoutSharing(const fs::path& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(SettingsFileOnWindows, HeldForAMomentIsWrittenOnceFreeAndHeldForGoodIsLeftAsItWas)
{
    TestDirectory dir;
    const fs::path path = dir / "配置.ini";
    const std::string old = "; mine\r\n[设置]\r\n通道=2\r\n";
    std::ofstream(path, std::ios::binary) << old;

    HANDLE held = holdWithoutSharing(path);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        CloseHandle(held);
    });
    EXPECT_EQ(playback::writeIniValue(path, "设置", "通道", "3"), playback::WriteResult::Written);
    release.join();
    EXPECT_EQ(playback::readIniValue(path, "设置", "通道"), "3");
    EXPECT_EQ(contents(path).substr(0, 8), "; mine\r\n");

    const std::string before = contents(path);
    held = holdWithoutSharing(path);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(playback::writeIniValue(path, "设置", "通道", "4"), playback::WriteResult::Busy);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500)) << "tried for a while";
    CloseHandle(held);
    EXPECT_EQ(contents(path), before) << "nothing lost";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "no file left over";
}

// The read-only flag on the settings file is the user's: the file is not written, the flag stays, and the caller
// hears why.
TEST(SettingsFileOnWindows, ReadOnlyIsLeftAsTheUserMadeIt)
{
    TestDirectory dir;
    const fs::path path = dir / "配置.ini";
    std::ofstream(path, std::ios::binary) << "[设置]\r\n通道=2\r\n";
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);

    EXPECT_EQ(playback::writeIniValue(path, "设置", "通道", "3"), playback::WriteResult::ReadOnly);

    EXPECT_EQ(playback::readIniValue(path, "设置", "通道"), "2");
    EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The library file is marked hidden at every start; a build of ours found there is still replaced.
TEST(LibraryFileOnWindows, HiddenOwnOlderBuildIsReplaced)
{
    TestDirectory dir;
    const fs::path path = dir / "bass.dll";
    std::ofstream(path, std::ios::binary) << std::string("MZ older\0qlaudio_live_streams\0", 30);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);

    EXPECT_EQ(playback::placeLibraryFile(path, "MZ new build", true), playback::WriteResult::Written);
    EXPECT_EQ(contents(path), "MZ new build");
}

} // namespace
