// SPDX-License-Identifier: MIT
#include "audio_library_loader.h"
#include "qlaudio.h"
#include "test_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <thread>
#include <unistd.h>

using playback::LoadedAudioLibrary;

namespace {

// One report from the loader's failure callback: the library file as the loader names it and the
// function it could not get.
struct Failure {
    std::string file;
    std::string function;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of reports.
    bool operator==(const Failure&) const = default;
};

// The file as the loader names it: absolute, in UTF-8 ("Z:\work\..." for "/work/..." under Wine).
std::string namedFile(const std::string& path)
{
    // absolute resolves against the current directory; u8string yields char8_t, so its bytes are
    // copied into a plain std::string to match what the callback receives.
    const std::u8string utf8 = std::filesystem::absolute(path).u8string();
    return std::string(utf8.begin(), utf8.end());
}

// Used by gtest to print a Failure when a comparison fails.
void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.file << " / " << failure.function; }

// How to make one broken library file, which function the loader must report for it, and one call
// through the loader that must come back as 0.
struct BrokenLibraryRow {
    const char* name;
    std::string (*makeFile)(const TestDirectory&); // returns the library path
    std::string failingFunction;
    int (*call)(LoadedAudioLibrary&);
};

// Only names a path in the fresh directory; no file is written there.
std::string missingFile(const TestDirectory& dir) { return (dir / "bass.dll").string(); }

std::string corruptFile(const TestDirectory& dir)
{
    const std::string path = (dir / "bass.dll").string();
    // The fixed seed gives the same 4096 bytes on every run.
    std::mt19937 random(7);
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 4096; ++i)
        out.put(static_cast<char>(random()));
    return path;
}

// Cut off inside its code: the loader maps the missing pages, and touching one would end the process.
std::string truncatedFile(const TestDirectory& dir)
{
    const std::string path = (dir / "bass.dll").string();
    // Copies the working library whole, then writes back only the first half; a 10000-byte library
    // leaves 5000 bytes.
    std::ifstream in(QL_FAKE_LIBRARY, std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), {}};
    std::ofstream(path, std::ios::binary).write(whole.data(), static_cast<std::streamsize>(whole.size() / 2));
    return path;
}

// Uses the prebuilt library at QL_PARTIAL_LIBRARY, so the directory is not needed.
std::string partialLibrary(const TestDirectory&) { return QL_PARTIAL_LIBRARY; }

// Nothing is reported while the loader is built: after one call, exactly one report exists, naming
// the absolute file and the function that call needed, and the call itself returns 0.
TEST(AudioLibraryLoader, BrokenLibraryReportsFileAndFunctionAndTheCallFails)
{
    const BrokenLibraryRow rows[] = {
        {"missing file", missingFile, "BASS_Init", [](LoadedAudioLibrary& l) { return l.init(-1, 44100, 0, 0, 0); }},
        {"corrupt file", corruptFile, "BASS_GetDeviceInfo",
         [](LoadedAudioLibrary& l) {
             QlDeviceInfo info{};
             return l.getDeviceInfo(1, &info);
         }},
        {"truncated file", truncatedFile, "BASS_ChannelPlay",
         [](LoadedAudioLibrary& l) { return l.channelPlay(5, 1); }},
        {"function missing", partialLibrary, "BASS_ChannelSetAttribute",
         [](LoadedAudioLibrary& l) { return l.channelSetAttribute(5, 2, 1.0f); }},
        {"another function missing", partialLibrary, "BASS_StreamFree",
         [](LoadedAudioLibrary& l) { return l.streamFree(5); }},
    };
    for (const BrokenLibraryRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh directory per row keeps one row's bass.dll from reaching the next.
        TestDirectory dir;
        const std::string path = row.makeFile(dir);
        std::vector<Failure> failures;
        LoadedAudioLibrary library(path, [&](const std::string& file, const std::string& function) {
            failures.push_back({file, function});
        });

        EXPECT_EQ(row.call(library), 0);
        EXPECT_EQ(failures, (std::vector<Failure>{{namedFile(path), row.failingFunction}}));
    }
}

// A library lacking some functions still serves the ones it exports, with no report.
TEST(AudioLibraryLoader, PartialLibraryStillServesTheFunctionsItHas)
{
    int failures = 0;
    LoadedAudioLibrary library(QL_PARTIAL_LIBRARY, [&](const std::string&, const std::string&) { ++failures; });
    EXPECT_EQ(library.channelStop(5), 6);
    EXPECT_EQ(failures, 0);
}

// Without microphone functions micSupported is false, the setters do nothing, the source list is
// empty and none of it is reported; the library at QL_MIC_LIBRARY has them.
TEST(AudioLibraryLoader, MicrophoneFunctionsAreOptional)
{
    int failures = 0;
    LoadedAudioLibrary eightOnly(QL_FAKE_LIBRARY, [&](const std::string&, const std::string&) { ++failures; });
    EXPECT_FALSE(eightOnly.micSupported());
    eightOnly.micSetEnabled(true);
    eightOnly.micSetSource(std::nullopt);
    eightOnly.micSetLevels(1, 1, false);
    EXPECT_TRUE(eightOnly.micSources().empty());
    EXPECT_EQ(eightOnly.channelStop(5), 6);
    EXPECT_EQ(failures, 0);

    LoadedAudioLibrary withMic(QL_MIC_LIBRARY, [&](const std::string&, const std::string&) { ++failures; });
    EXPECT_TRUE(withMic.micSupported());
    withMic.micSetEnabled(false);
    withMic.micSetSource(std::nullopt);
    withMic.micSetLevels(0.5f, 2.0f, true);
    // The last entry's description changes once a source is picked, showing that setSource reached
    // the library.
    EXPECT_EQ(withMic.micSources(),
              (std::vector<playback::RealSource>{
                  {"usb-headset", "USB 耳机"}, {"builtin", "Built-in Mic"}, {"state", "0 (none) 71"}}));
    withMic.micSetSource(std::string("builtin"));
    EXPECT_EQ(withMic.micSources().back().description, "0 builtin 71");
    EXPECT_EQ(failures, 0);
}

// Without monitor functions monitorSet does nothing and the state stays None; with them the state
// follows the device passed, and a non-empty second argument turns Missing back to Playing.
TEST(AudioLibraryLoader, MonitorFunctionsAreOptional)
{
    int failures = 0;
    LoadedAudioLibrary eightOnly(QL_FAKE_LIBRARY, [&](const std::string&, const std::string&) { ++failures; });
    eightOnly.monitorSet("Speakers", "");
    EXPECT_EQ(eightOnly.monitorState(), playback::MonitorState::None);

    LoadedAudioLibrary withMonitor(QL_MIC_LIBRARY, [&](const std::string&, const std::string&) { ++failures; });
    EXPECT_EQ(withMonitor.monitorState(), playback::MonitorState::None);
    withMonitor.monitorSet("Speakers", "");
    EXPECT_EQ(withMonitor.monitorState(), playback::MonitorState::Playing);
    withMonitor.monitorSet("Unplugged", "");
    EXPECT_EQ(withMonitor.monitorState(), playback::MonitorState::Missing);
    withMonitor.monitorSet("Unplugged", "{0.0.0.00000000}.{headset}");
    EXPECT_EQ(withMonitor.monitorState(), playback::MonitorState::Playing) << "the ID reaches the library";
    EXPECT_EQ(failures, 0);
}

// The library answers with values that change with its arguments, so a dropped or swapped argument
// in any wrapper changes the result.
TEST(AudioLibraryLoader, EveryCallReachesTheLibraryWithItsArguments)
{
    int failures = 0;
    LoadedAudioLibrary library(QL_FAKE_LIBRARY, [&](const std::string&, const std::string&) { ++failures; });
    QlDeviceInfo info{};
    const char clip[] = "mp3";

    EXPECT_EQ(library.getDeviceInfo(2, &info), 1);
    EXPECT_STREQ(info.name, "Fake Two");
    // Device 3 is not there, so the info call gives 0.
    EXPECT_EQ(library.getDeviceInfo(3, &info), 0);
    EXPECT_EQ(library.init(3, 44100, 0, nullptr, nullptr), 344100);
    EXPECT_EQ(library.free(), 42);
    EXPECT_EQ(library.streamCreateFile(1, clip, 0, 4, 0), 1100004u);
    EXPECT_EQ(library.channelPlay(7, 1), 71);
    EXPECT_EQ(library.channelStop(7), 8);
    EXPECT_EQ(library.streamFree(7), 9);
    EXPECT_EQ(library.channelSetAttribute(7, 2, 0.5f), 7205);
    EXPECT_EQ(failures, 0);
}

// Eight threads make their first calls at the same time; each expected answer depends on the
// thread's own arguments, so a call that goes astray shows up in wrong, and any failure report
// fails the test.
TEST(AudioLibraryLoader, FirstCallsFromManyThreadsAllGoThrough)
{
    LoadedAudioLibrary library(QL_FAKE_LIBRARY, [](const std::string&, const std::string&) { FAIL(); });
    // Atomic, since every thread may increment it.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                if (library.channelPlay(static_cast<playback::StreamHandle>(t), 1) != t * 10 + 1 ||
                    library.channelStop(static_cast<playback::StreamHandle>(i)) != i + 1)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
