// SPDX-License-Identifier: MIT
#pragma once

#include "microphone_api.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace playback {

// The user's choices for the board's microphone, as 配置.ini keeps them in a section of their own.
struct MicrophoneSettings {
    bool enabled = true;
    std::optional<std::string> source = std::string(); // nullopt: no real microphone; empty: the default source
    int voiceLevel = 100;                              // percent
    int effectsLevel = 100;                            // percent, apart from the window's slider
    bool muted = false;
    bool operator==(const MicrophoneSettings&) const = default;
};

inline constexpr const char* kMicrophoneSection = "麦克风";
inline constexpr int kMaxMicLevel = 200;

// Missing or unreadable keys keep their defaults; levels are held to 0..kMaxMicLevel.
MicrophoneSettings readMicrophoneSettings(const std::filesystem::path& settingsFile,
                                          const MicrophoneSettings& defaults = {});
// Writes the section's keys in one replacement of the file; every other byte stays.
void writeMicrophoneSettings(const std::filesystem::path& settingsFile, const MicrophoneSettings& settings);

// The board's microphone as the controls see it: every change goes to the audio library and into the settings file.
// Callable from any thread (the tray, the bus thread, a shortcut's thread).
class BoardMicrophone {
public:
    // `defaults` hold where the file says nothing: on Windows no real microphone is passed through until the user
    // picks one, since the picked output may be the speakers rather than a chat's cable.
    BoardMicrophone(MicrophoneApi& api, std::filesystem::path settingsFile, MicrophoneSettings defaults = {});

    // Reads the settings file and hands every setting to the library; before the output device opens.
    void start();
    // False where the sound system cannot carry the microphone (no PipeWire server, or an older library).
    bool supported();

    MicrophoneSettings settings() const;
    void setEnabled(bool on);
    void setSource(const std::optional<std::string>& name);
    void setLevels(int voiceLevel, int effectsLevel);
    void setMuted(bool muted);
    void toggleMuted();
    std::vector<RealSource> sources();

private:
    void applyLevels(const MicrophoneSettings& settings);

    MicrophoneApi& m_api;
    const std::filesystem::path m_settingsFile;
    const MicrophoneSettings m_defaults;
    mutable std::mutex m_mutex; // one change at a time, in the library and in the file alike
    MicrophoneSettings m_settings;
};

} // namespace playback
