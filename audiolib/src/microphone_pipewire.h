// SPDX-License-Identifier: MIT
#pragma once

#include "microphone.h"

#include <cstdint>
#include <memory>
#include <string>

struct pw_core;

namespace qlaudio {

// The node name of the board's microphone, and what chat programs show for it.
inline constexpr const char* kMicNodeName = "qinglan-sfx-mic";
inline constexpr const char* kMicDescription = "青岚音效 麦克风";

// The output's side of the microphone: the effects of one graph cycle, rendered once for both the output and the
// microphone, so that they reach both in the same cycle.
class MixTap {
public:
    virtual ~MixTap() = default;
    // Data thread. The cycle's effects before each stream's volume (interleaved stereo, `frames` long) for the cycle
    // that started at cycleNs, or nullptr while the output is idle.
    virtual const float* effectsFor(uint64_t cycleNs, uint32_t frames) = 0;
};

// The board's microphone on a PipeWire server. Made, used and destroyed with the loop lock held; `group` is the
// node.group of the output's stream, which puts the microphone's feed in the output's graph cycle.
std::unique_ptr<Microphone> makePipeWireMicrophone(pw_core* core, uint32_t rate, const std::string& group, MixTap& tap);

// The "name" of a default-node metadata value such as {"name":"alsa_input.usb-headset"}.
std::string nameFromJson(const char* json);

} // namespace qlaudio
