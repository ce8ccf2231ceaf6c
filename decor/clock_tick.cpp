// SPDX-License-Identifier: MIT
#include "clock_tick.h"

#include <system_error>
#include <thread>

namespace decor {

void clockTick(const std::shared_ptr<BounceState>& bounce, bool seen, const TickLabel& label,
               const std::array<SlideshowBox*, 3>& slideshow, SlideshowPictures pictures)
{
    if (seen && label.fromThread) {
        try {
            // The lambda copies the shared_ptr, so the state outlives this call. The LabelTop is
            // built on the new thread, because makeTop runs there.
            std::thread([bounce, makeTop = label.fromThread] {
                const std::unique_ptr<LabelTop> top = makeTop();
                runBounce(*bounce, *top, [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); });
            }).detach();
        } catch (const std::system_error&) {
        }
    } else if (!seen && label.here) {
        // Both paths use the same state, so this run flips the direction too, and it is skipped
        // while a threaded run is still going.
        runBounce(*bounce, *label.here, [](std::chrono::milliseconds) {});
    }
    advanceSlideshow(slideshow, pictures);
}

} // namespace decor
