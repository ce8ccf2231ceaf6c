// SPDX-License-Identifier: MIT
// The Windows check of a chosen sound file, where it differs from Linux: a file that another program holds open
// without sharing it cannot be read now, which is not the same as not being audio.
#include "button_sounds.h"
#include "test_directory.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>

using playback::SoundFileProblem;

TEST(SoundFileCheck, FileLockedByAnotherProgramIsUnreadableNotNotAudio)
{
    TestDirectory dir;
    const std::filesystem::path sound = dir / "locked.mp3";
    std::ofstream(sound, std::ios::binary) << std::ifstream(QL_MP3_FIXTURE, std::ios::binary).rdbuf();
    ASSERT_EQ(playback::checkSoundFile(sound), SoundFileProblem::None);

    HANDLE locked = CreateFileW(sound.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    EXPECT_EQ(playback::checkSoundFile(sound), SoundFileProblem::Unreadable);
    CloseHandle(locked);
    EXPECT_EQ(playback::checkSoundFile(sound), SoundFileProblem::None);
}
