// SPDX-License-Identifier: MIT
#pragma once

#include "audio_api.h"
#include "monitor_api.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace playback {

inline constexpr const char* kMonitorSection = "监听";
inline constexpr const char* kMonitorNameKey = "通道名称";
// The chosen output's stable ID where the library gives one (Windows' endpoint ID), as [设置] 通道ID is the picked
// output's: two outputs may share a name, and a renamed one is still found.
inline constexpr const char* kMonitorIdKey = "通道ID";

// The monitor output: the effects also play on a second output the user picks by its listed name, to hear them while
// the picked output is a chat's virtual cable. Kept in 配置.ini as [监听] 通道名称, empty for none, and 通道ID where
// the library gives IDs. Callable from any thread (the tray, the bus thread).
class MonitorOutput {
public:
    // outputs lists the outputs, to find a picked one's ID.
    MonitorOutput(MonitorApi& api, AudioApi& outputs, std::filesystem::path settingsFile);

    // Reads the settings file and hands the choice to the library; before the output device opens.
    void start();
    // The chosen output's name; empty for none.
    std::string name() const;
    // Picks the monitor (empty: none), hands it to the library and keeps it.
    void pick(const std::string& name);
    MonitorState state();

private:
    MonitorApi& m_api;
    AudioApi& m_outputs;
    const std::filesystem::path m_settingsFile;
    mutable std::mutex m_mutex;
    std::string m_name;
    std::string m_id;
};

// The outputs' names as the library lists them (devices 1..128), for the monitor's choice.
std::vector<std::string> listOutputNames(AudioApi& audio);

} // namespace playback
