// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace playback {

// A path as UTF-8 bytes, the form the settings file and the audio library take, and back. On Linux the bytes stay as
// they are; on Windows the wide path is converted (a narrow path there would be in the local code page).
inline std::string utf8Path(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
inline std::filesystem::path pathFromUtf8(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The settings file's section that holds the sound files the user put on buttons, one "按钮7=/path" line each (the
// path as UTF-8 bytes).
inline constexpr const char* kButtonSoundsSection = "音效";

// The key of button n in that section: "按钮7".
std::string buttonSoundKey(int button);

enum class SoundFileProblem { None, Missing, Unreadable, NotAudio, NotAnswering };

// Whether file can be played, judged by its contents with the decoders the audio library plays it with (libsndfile
// on Linux, its own WAV and MP3 decoders on Windows): a regular, readable file that opens as audio and yields
// samples. Waits as long as the file's disk does.
SoundFileProblem checkSoundFile(const std::filesystem::path& file);

// checkSoundFile on a thread of its own, so that a disk that stops answering holds up no caller; answer(problem)
// runs on that thread. While a file's check runs, a further check of it waits for the same answer rather than
// starting another thread that would hang as well.
void checkSoundFileAside(const std::filesystem::path& file, std::function<void(SoundFileProblem)> answer);

// checkSoundFile for a caller that may wait a little: NotAnswering when the file has not answered within patience.
SoundFileProblem checkSoundFileWithin(const std::filesystem::path& file, std::chrono::milliseconds patience);

// One short sentence for the user, empty for None.
std::string soundFileProblemText(SoundFileProblem problem);

// The user's own sounds on the sound buttons, kept in the settings file. An entry stays stored while its file is
// missing or unreadable (the disk may come back); only the user's restore removes it. Safe to use from any thread.
class ButtonSounds {
public:
    explicit ButtonSounds(std::filesystem::path settingsFile);

    // Reads the stored entries of buttons 1..buttonCount.
    void load(int buttonCount);
    std::optional<std::filesystem::path> ownSound(int button) const;
    // Stores file for button if it can be played; otherwise stores nothing and says why. Waits for the file at most
    // kChoosePatience.
    SoundFileProblem choose(int button, const std::filesystem::path& file);
    static constexpr std::chrono::milliseconds kChoosePatience{2000};
    // Back to the built-in clip: the entry leaves the settings file.
    void restore(int button);

private:
    const std::filesystem::path m_settingsFile;
    mutable std::mutex m_mutex;
    std::map<int, std::filesystem::path> m_sounds;
};

} // namespace playback
