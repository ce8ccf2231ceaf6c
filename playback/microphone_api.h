// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace playback {

// A source the board's microphone can pass through.
struct RealSource {
    std::string name;        // the sound server's node name, what a pick stores
    std::string description; // what the user sees
    bool operator==(const RealSource&) const = default;
};

// The audio library's calls for the board's microphone. A library that lacks them has no microphone: every call then
// does nothing and supported() is false. Tests put a recording fake in its place.
class MicrophoneApi {
public:
    virtual ~MicrophoneApi() = default;
    virtual bool micSupported() = 0;
    virtual void micSetEnabled(bool on) = 0;
    // nullopt: no real microphone (the effects only); empty: the default source; else a source's name.
    virtual void micSetSource(const std::optional<std::string>& name) = 0;
    virtual void micSetLevels(float voice, float effects, bool muted) = 0;
    virtual std::vector<RealSource> micSources() = 0;
};

} // namespace playback
