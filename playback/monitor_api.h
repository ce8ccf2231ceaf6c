// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace playback {

// Where the monitor output stands, as the audio library tells it.
enum class MonitorState { None, Playing, Missing };

// The audio library's calls for the monitor output. A library that lacks them has no monitor: setting one does
// nothing and its state stays None. Tests put a recording fake in its place.
class MonitorApi {
public:
    virtual ~MonitorApi() = default;
    // The output listed under name (empty: none) also plays every effect; id, where the library gives the outputs'
    // IDs, is the chosen one's and wins over the name (empty: none known).
    virtual void monitorSet(const std::string& name, const std::string& id) = 0;
    virtual MonitorState monitorState() = 0;
};

} // namespace playback
