// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "microphone.h"

namespace qlaudio {

// Fills `frames` interleaved stereo float frames; runs on the backend's real-time thread. True while any stream plays.
// `unscaled`, when given, gets the same mix before each stream's volume (for the board's microphone).
using RenderFn = bool (*)(void* user, float* out, float* unscaled, size_t frames);

enum class MonitorState { None, Playing, Missing };

// The sound system behind the library: lists outputs and keeps at most one of them open.
class Output {
public:
    virtual ~Output() = default;

    // Outputs in the sound server's order, numbered from 0 here (the library numbers them from 1).
    virtual int deviceCount() = 0;
    virtual std::string deviceName(int index) = 0;
    virtual bool isDefault(int index) = 0;
    virtual std::string driverName() = 0;
    // Where an output keeps its number while it is away (and another may come back under it), an index below
    // deviceCount() may name an output that is not there now.
    virtual bool present(int /*index*/) { return true; }
    // The system's stable ID of the output, where it has one (a Windows endpoint ID); empty otherwise.
    virtual std::string deviceId(int /*index*/) { return {}; }

    // index -1 opens the system default. The device runs at once, asking render for every period. An output that
    // follows its pick plays on the default while the picked one is away and goes back when it returns.
    virtual bool open(int index, uint32_t rate, uint32_t periodFrames, RenderFn render, void* user) = 0;
    virtual void close() = 0;
    // True when the open device went away (sound server gone, device unplugged).
    virtual bool lost() = 0;
    // Drops every connection to the sound system so that the next call starts afresh (after a lost server).
    virtual void restart() = 0;
    virtual uint32_t periodFrames() const = 0;
    // Rate the open device mixes at: the output's own rate when the sound system tells it, else the one asked for.
    virtual uint32_t rate() const = 0;
    // The board's microphone, where the sound system can carry one: made with each open device, gone with it, and
    // following the latest settings (kept for the next open too).
    virtual bool carriesMicrophone() { return false; }
    virtual void setMicrophone(const MicSettings&) {}
    virtual std::vector<RealSource> realSources() { return {}; }
    // A stream was asked to play (any thread, never blocks): an output that went idle runs again.
    virtual void wake() {}
    // The monitor: the same mix also played on the output listed under `name` (empty: none), or where the system
    // names outputs by stable IDs the one with `id` when there is one, kept for the next open too. Where the sound
    // system tells of outputs coming and going the monitor follows them; elsewhere a chosen one that is away is looked
    // for again by refreshMonitor(). Never moved to another output.
    virtual void setMonitor(const std::string& /*name*/, const std::string& /*id*/) {}
    virtual MonitorState monitorState() { return MonitorState::None; }
    // True (any thread, never blocks) when a play should have refreshMonitor() run: where the sound system does not
    // tell of outputs coming and going, and a monitor is chosen.
    virtual bool checkMonitorOnPlay() const { return false; }
    virtual void refreshMonitor() {}
};

// The output in use, chosen once by chooseOutput(): on Linux PipeWire's own when its server answers, else SDL's
// (QLAUDIO_OUTPUT=pipewire|sdl forces one); on Windows WASAPI.
Output& systemOutput();
Output& chooseOutput();
Output& sdlOutput();
Output& pipewireOutput();
// How long a caller waits for the library's first call into the sound system, which loads the system's driver.
extern const std::chrono::milliseconds kFirstCallPatience;
// True when a PipeWire server answers (the connection is kept for pipewireOutput()).
bool pipewireServerAnswers();

} // namespace qlaudio
