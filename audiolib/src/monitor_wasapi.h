// SPDX-License-Identifier: MIT
#pragma once

#include "monitor_feed.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qlaudio {

// The monitor on Windows: a second WASAPI stream, shared mode and event driven, on the endpoint the user chose, run by
// a device thread of its own and fed the output's mix as the output renders it (same clip, same cut-off, same volume).
// It runs while the output's stream runs and lets go of its endpoint when the output idles. An endpoint that fails,
// goes away or takes nothing (under Wine an endpoint that went away still opens) is let go of and tried again a few
// seconds later while the output plays; nothing else ever takes its place.
class WasapiMonitor {
public:
    // The endpoint ID the monitor plays on now; empty while none is chosen or the chosen one is away. Called on the
    // monitor's thread.
    using FindEndpoint = std::function<std::string()>;

    explicit WasapiMonitor(FindEndpoint find);
    ~WasapiMonitor();
    WasapiMonitor(const WasapiMonitor&) = delete;
    WasapiMonitor& operator=(const WasapiMonitor&) = delete;

    // With the output's open and close: the thread runs while the output is open. rate is the mix's; the monitor asks
    // for the buffer the output asked for (periodFrames), so the engine gives both the same latency; outputPeriod is
    // what the output's engine granted, the frames the output renders ahead.
    void start(uint32_t rate, uint32_t periodFrames, uint32_t outputPeriod);
    void stop();
    // The output's device thread, for every period it renders. Never blocks.
    void feed(const float* stereo, size_t frames);
    // A play was asked for (any thread): the monitor opens beside the output at once.
    void wake();
    // The output's device thread, when its stream lets go of what it held queued so that a new sound goes first, before
    // it renders that sound: the monitor's stream does the same.
    void restarted() { m_cutAt.store(m_feed.written() + 1); }
    // The choice changed (any thread): looked at again, without making the monitor run; a new choice is tried at once.
    void recheck(bool chosenAgain);
    // The system told of endpoints that came or went (its notification thread; never blocks): a chosen one that came
    // back is tried at once.
    void endpointsChanged();
    // False once the chosen endpoint failed or took nothing, until it plays again.
    bool healthy() const { return !m_failed.load(); }

private:
    struct Stream;
    void run(uint32_t rate, uint32_t periodFrames);
    bool open(const std::string& endpointId, uint32_t rate, uint32_t periodFrames, Stream& stream);
    bool pump(Stream& stream, std::vector<float>& stereo);

    const FindEndpoint m_find;
    HANDLE m_stop;
    HANDLE m_wake;
    HANDLE m_fed; // the output rendered a period into the feed
    std::thread m_thread;
    MonitorFeed m_feed;
    uint32_t m_outputPeriod = 0;
    std::atomic<bool> m_feeding{false};     // the feed is read: the output writes into it
    std::atomic<bool> m_wantsSignal{false}; // the thread waits for the output to run
    std::atomic<ULONGLONG> m_fedAt{0};      // when the output last rendered
    std::atomic<ULONGLONG> m_wokenAt{0};    // when a play last asked for the output
    std::atomic<bool> m_failed{false};
    std::atomic<uint64_t> m_cutAt{0};    // 1 + the feed's position where the output restarted; 0 for none
    std::atomic<ULONGLONG> m_retryAt{0}; // no new try before this
    ULONGLONG m_takenAt = 0;             // monitor thread: when its engine last took frames
};

} // namespace qlaudio
