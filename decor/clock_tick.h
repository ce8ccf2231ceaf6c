// SPDX-License-Identifier: MIT
#pragma once

#include "bounce.h"
#include "slideshow.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>

namespace decor {

// 时钟1's period: each tick slides the contact ticker, then moves the slideshow on.
inline constexpr std::chrono::milliseconds kClockPeriod{2500};

// The contact label as a tick reaches it: from a thread of the bounce's own (made on that thread, reaching the label
// through the GUI thread), or here on the GUI thread for a slide made at once. Either may be empty: no label.
struct TickLabel {
    std::function<std::unique_ptr<LabelTop>()> fromThread;
    LabelTop* here = nullptr;
};

// One tick of 时钟1. While the window is seen (shown and not minimised) the label slides on a detached thread that
// nobody waits for: it owns a share of the state and reaches the label only through the GUI thread, so a run still
// going at exit touches no dead widget. Unseen, the run is made at once, without a thread or a step timer, so the label
// rests where the slide would have left it and the next run starts from there. A thread that cannot start leaves the
// label where it is for this tick; the slideshow moves on whatever happened to the label.
void clockTick(const std::shared_ptr<BounceState>& bounce, bool seen, const TickLabel& label,
               const std::array<SlideshowBox*, 3>& slideshow, SlideshowPictures pictures);

} // namespace decor
