// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace qlaudio {

// What the user chose for the board's microphone; the library keeps it across device opens.
struct MicSettings {
    bool enabled = true;
    bool passthrough = true; // false: the effects only, no real microphone
    std::string source;      // node name of the real microphone; empty: the sound server's default source
    float voiceLevel = 1.0f;
    float effectsLevel = 1.0f;
    bool muted = false;
};

// A source of the sound server that is not the board's own.
struct RealSource {
    std::string name;        // node.name: what a pick stores
    std::string description; // what the user sees
    int priority = 0;        // priority.session
};

// The board's microphone in the sound server: a source that carries the real microphone and the effects. Made with
// the open output and gone with it.
class Microphone {
public:
    virtual ~Microphone() = default;
    virtual void apply(const MicSettings& settings) = 0;
    virtual std::vector<RealSource> realSources() const = 0;
};

// The real source to pass through, by the rules the user sees: a picked source by name while it exists (none while it
// is away, so that it is picked up again when it returns); else the server's default source, or, when the board's own
// source is the default, the last real default that still exists, else the real source of highest priority. Empty
// when there is none. `sources` holds real sources only.
std::string chooseRealSource(const std::vector<RealSource>& sources, const std::string& picked,
                             const std::string& defaultSource, const std::string& lastRealDefault);

} // namespace qlaudio
