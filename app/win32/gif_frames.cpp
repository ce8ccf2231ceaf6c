// SPDX-License-Identifier: MIT
#include "gif_frames.h"

#include <algorithm>

namespace app::win32 {

namespace {

// Calls visit(canvas index, frame index) for each pixel of the frame that lies inside the canvas:
// on a canvas 10 wide, a frame at left 8 with width 4 gives x 8 and 9, frame columns 0 and 1.
template <class Visit> void forEachCanvasPixel(int width, int height, const GifFrame& frame, Visit visit)
{
    const int x0 = std::max(frame.left, 0);
    const int y0 = std::max(frame.top, 0);
    const int x1 = std::min(frame.left + frame.width, width);
    const int y1 = std::min(frame.top + frame.height, height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            visit(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x),
                  static_cast<std::size_t>(y - frame.top) * static_cast<std::size_t>(frame.width) +
                      static_cast<std::size_t>(x - frame.left));
}

} // namespace

std::vector<Pixels> composeFrames(int width, int height, std::span<const GifFrame> frames)
{
    std::vector<Pixels> shown;
    if (width <= 0 || height <= 0)
        return shown;
    // The canvas starts fully transparent.
    Pixels canvas(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (const GifFrame& frame : frames) {
        if (frame.pixels.size() != static_cast<std::size_t>(std::max(frame.width, 0) * std::max(frame.height, 0)))
            continue; // a frame that does not hold its own size is left out rather than read past
        // Only RestorePrevious needs the canvas as it was before drawing; the other disposals copy
        // nothing.
        const Pixels before = frame.disposal == Disposal::RestorePrevious ? canvas : Pixels{};
        forEachCanvasPixel(width, height, frame, [&](std::size_t to, std::size_t from) {
            if (frame.pixels[from] >> 24) // GIF pixels are either opaque or transparent
                canvas[to] = frame.pixels[from];
        });
        // The snapshot is taken before disposal, which only changes what the next frame draws on;
        // a skipped frame adds no entry, so shown can be shorter than frames.
        shown.push_back(canvas);
        if (frame.disposal == Disposal::RestoreBackground)
            forEachCanvasPixel(width, height, frame, [&](std::size_t to, std::size_t) { canvas[to] = 0; });
        else if (frame.disposal == Disposal::RestorePrevious)
            canvas = before;
    }
    return shown;
}

// For example 1 gives 100 ms and 5 gives 50 ms.
int frameDelayMs(int delayCentiseconds) { return delayCentiseconds < 2 ? 100 : delayCentiseconds * 10; }

} // namespace app::win32
