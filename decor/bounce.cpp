// SPDX-License-Identifier: MIT
#include "bounce.h"

namespace decor {

BounceOutcome runBounce(BounceState& state, LabelTop& label, const BounceSleep& sleep)
{
    bool idle = false;
    // Only one caller can turn running from false to true. A caller that fails returns before the
    // direction flip below, so it changes nothing.
    if (!state.running.compare_exchange_strong(idle, true))
        return BounceOutcome::Skipped;
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = false; }
    } release{state.running};

    // Flips the low bit. A stored 0 gives 1 and step -1, so the label moves up 20; the next run
    // gives 0 and step +1.
    const std::int32_t direction = (state.bounceDirection.load() & 1) ^ 1;
    state.bounceDirection = direction;
    const int step = direction == 1 ? -1 : 1;

    for (int i = 0; i < kBounceSteps; ++i) {
        sleep(kBounceStepDelay);
        int top = 0;
        if (!label.readTop(top) || !label.writeTop(top + step))
            return BounceOutcome::Refused;
    }
    return BounceOutcome::Completed;
}

} // namespace decor
