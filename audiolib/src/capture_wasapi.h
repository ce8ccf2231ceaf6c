// SPDX-License-Identifier: MIT
#pragma once

#include "microphone.h"
#include "monitor_feed.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qlaudio {

// The real microphone passed through into the open output (Windows, where the output is the chat's virtual cable):
// WASAPI capture in shared mode, event driven, on a thread of its own, from the default capture endpoint or one picked
// by its name. The voice is handed to the output's render cycle through a lock-free feed and mixed there with the
// effects, each at its own level. It captures only while an output is open and the voice is passed through and not
// muted; a capture endpoint that goes away leaves the effects alone and is taken up again when it returns.
class VoicePassthrough {
public:
    VoicePassthrough();
    ~VoicePassthrough();

    // The output's backend thread: the user's latest settings, the output opened (at the rate it mixes at) and closed.
    void apply(const MicSettings& settings);
    void outputOpened(uint32_t rate);
    void outputClosed();

    // Any thread: the output must run, and its mix is the cable's (while the voice is passed through and not muted).
    bool flowing() const { return m_flowing.load(); }
    // Any thread: a capture stream is being opened, or was a moment ago. Wine's driver holds up every stream of the
    // process meanwhile, which the output must not take for an endpoint that went away.
    bool openingCapture() const;
    // Render thread: the picked output's mix while flowing: the effects before the window's volume at the effects
    // level, with the voice at its own level, held to full scale. `cable` gets `frames` interleaved stereo frames.
    void mixInto(float* cable, const float* effects, size_t frames);

    // The capture endpoints there are now, named as a pick stores them.
    std::vector<RealSource> sources();

private:
    void update(); // under m_mutex: the capture thread runs exactly when it should, on the endpoint it should
    void captureLoop(const std::string& picked, uint32_t rate);

    std::mutex m_mutex; // the settings, the rate and the thread, from the backend thread
    MicSettings m_settings;
    uint32_t m_rate = 0; // 0: no output open
    std::string m_capturing;
    bool m_running = false;
    std::thread m_thread;
    void* m_stop;    // event: the capture thread ends
    void* m_changed; // event: capture endpoints came, went, or the default changed

    std::atomic<bool> m_flowing{false};
    std::atomic<uint64_t> m_openingUntilMs{0}; // GetTickCount64 time
    std::atomic<float> m_voiceLevel{1.0f};
    std::atomic<float> m_effectsLevel{1.0f};
    std::atomic<uint32_t> m_cushion{0}; // frames: the capture's packet, so the two clocks' jitter cuts no holes
    MonitorFeed m_voice;
    std::vector<float> m_voiceScratch; // render thread
};

} // namespace qlaudio
