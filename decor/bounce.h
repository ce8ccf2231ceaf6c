// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace decor {

inline constexpr int kBounceSteps = 20;
inline constexpr std::chrono::milliseconds kBounceStepDelay{50};

// The bounce's process-wide values. Made once by whoever wires the timer and handed to every run, so a test can
// have its own.
struct BounceState {
    // 0 at start; each run flips it, and it decides the run's direction (1: up).
    std::atomic<std::int32_t> bounceDirection{0};
    // Set while a run is sliding the label; a run that finds it set is skipped (see runBounce).
    std::atomic<bool> running{false};
};

// The top of the contact label, reached from the bounce's own thread. Either call may be refused (the program is
// closing); the run then stops.
class LabelTop {
public:
    virtual ~LabelTop() = default;
    virtual bool readTop(int& top) = 0;
    virtual bool writeTop(int top) = 0;
};

enum class BounceOutcome {
    Completed, // twenty steps made
    Skipped,   // another run was still going: nothing moved and the direction was not flipped
    Refused,   // a read or write was refused part way: the run ended there
};

using BounceSleep = std::function<void(std::chrono::milliseconds)>;

// One slide of the contact label by 20 pixels, one pixel per 50 ms, up and down on alternate runs. Each step reads
// the current top, so a top moved by anything else in between is carried on from.
//
// Runs never overlap. When a run is still going as the next one starts (the GUI thread was held up past a tick),
// the new one is skipped outright, as if its thread had not started: the direction is left alone, so the running
// slide ends at its rest (1 or -19) and the following tick slides back the other way. Waiting instead would queue
// runs behind a stalled GUI thread and leave the label lagging ticks ever after.
BounceOutcome runBounce(BounceState& state, LabelTop& label, const BounceSleep& sleep);

} // namespace decor
