// SPDX-License-Identifier: MIT
// The user's own sounds on buttons: which files are taken, how they are stored beside the rest of the settings file,
// and what is kept when a file goes away.
#include "button_sounds.h"
#include "ini_file.h"
#include "test_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using playback::SoundFileProblem;

namespace {

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void store(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A 16-bit mono PCM WAV of `frames` frames of a ramp, written byte by byte.
std::string wav(std::uint32_t frames)
{
    auto le = [](std::uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return out;
    };
    std::string data;
    for (std::uint32_t i = 0; i < frames; ++i)
        data += le((i * 300) & 0xFFFF, 2);
    return "RIFF" + le(36 + static_cast<std::uint32_t>(data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(static_cast<std::uint32_t>(data.size()), 4) +
           data;
}

// An MP3 file of the audio library's test clips.
std::string mp3() { return contents(QL_MP3_FIXTURE); }

// 设置 and 通道 in GBK, as the Windows build writes them.
const std::string kDeviceSection = "[\xC9\xE8\xD6\xC3]\r\n\xCD\xA8\xB5\xC0=2\r\n";

} // namespace

TEST(ButtonSounds, TellsAudioFromEverythingElse)
{
    TestDirectory dir;
    struct Case {
        const char* name;  // UTF-8
        std::string bytes; // written to the file unless it is "-" (no file) or "/" (a folder)
        SoundFileProblem expected;
    };
    const Case cases[] = {
        {"sound.wav", wav(800), SoundFileProblem::None},
        {"a wav named .txt.txt", wav(800), SoundFileProblem::None},
        {"sound.mp3", mp3(), SoundFileProblem::None},
        {"an mp3 named .wav.wav", mp3(), SoundFileProblem::None},
        {"笑声 一.mp3", mp3(), SoundFileProblem::None},
        {"text.wav", "not a sound at all\n", SoundFileProblem::NotAudio},
        {"text.mp3", "not a sound at all\n", SoundFileProblem::NotAudio},
        {"empty.mp3", "", SoundFileProblem::NotAudio},
        {"no frames.wav", wav(0), SoundFileProblem::NotAudio},
        {"folder.wav", "/", SoundFileProblem::NotAudio},
        {"missing.wav", "-", SoundFileProblem::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir.path() / playback::pathFromUtf8(c.name);
        if (c.bytes == "/")
            fs::create_directory(path);
        else if (c.bytes != "-")
            store(path, c.bytes);
        EXPECT_EQ(playback::checkSoundFile(path), c.expected);
        EXPECT_EQ(playback::soundFileProblemText(c.expected).empty(), c.expected == SoundFileProblem::None);
    }
    EXPECT_EQ(playback::checkSoundFile(dir / "missing folder" / "a.wav"), SoundFileProblem::Missing);
}

TEST(ButtonSounds, ChoiceIsStoredInItsOwnSectionAndSurvivesARestart)
{
    TestDirectory dir;
    const fs::path settings = dir / "配置.ini";
    const std::string before = "; mine\r\n" + kDeviceSection + "[other]\r\nx=1\r\n";
    store(settings, before);
    const fs::path sound = dir.path() / playback::pathFromUtf8("笑声 1.wav");
    store(sound, wav(800));
    store(dir / "text.wav", "hello");

    playback::ButtonSounds sounds(settings);
    sounds.load(90);
    EXPECT_EQ(sounds.choose(7, sound), SoundFileProblem::None);
    EXPECT_EQ(sounds.choose(8, dir / "text.wav"), SoundFileProblem::NotAudio);
    EXPECT_EQ(sounds.choose(9, dir / "gone.wav"), SoundFileProblem::Missing);

    // Everything that was there keeps its bytes; the new section follows, its path in UTF-8.
    const std::string after = contents(settings);
    EXPECT_EQ(after.substr(0, before.size()), before);
    std::string section = "["; // appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "[" + std::string&&
    section.append(playback::utf8ToGbk("音效")).append("]\r\n").append(playback::utf8ToGbk("按钮7"));
    EXPECT_EQ(after.substr(before.size()), section + "=" + playback::utf8Path(sound) + "\r\n");
    EXPECT_TRUE(after.ends_with("笑声 1.wav\r\n")) << after;

    playback::ButtonSounds restarted(settings);
    restarted.load(90);
    EXPECT_EQ(restarted.ownSound(7), sound);
    EXPECT_FALSE(restarted.ownSound(8));
    EXPECT_FALSE(restarted.ownSound(9));

    restarted.restore(7);
    EXPECT_FALSE(restarted.ownSound(7));
    EXPECT_EQ(contents(settings), before);
}

TEST(ButtonSounds, EntryOfAFileThatWentAwayIsKept)
{
    TestDirectory dir;
    const fs::path settings = dir / "配置.ini";
    const fs::path sound = dir / "a.wav";
    store(sound, wav(800));
    playback::ButtonSounds sounds(settings);
    ASSERT_EQ(sounds.choose(90, sound), SoundFileProblem::None);
    fs::rename(sound, dir / "b.wav");

    playback::ButtonSounds restarted(settings);
    restarted.load(90);
    EXPECT_EQ(restarted.ownSound(90), sound);
    EXPECT_EQ(playback::checkSoundFile(*restarted.ownSound(90)), SoundFileProblem::Missing);
    EXPECT_NE(contents(settings).find(playback::utf8Path(sound)), std::string::npos);
}
