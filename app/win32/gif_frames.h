// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// How the frames of an animated GIF build up on its canvas: plain logic, no Win32, so it is tested anywhere.
namespace app::win32 {

// Pixels are 32-bit BGRA with straight alpha, rows top down; 0 is fully transparent.
using Pixels = std::vector<std::uint32_t>;

// What happens to a frame's area before the next frame is drawn (GIF's disposal method).
enum class Disposal {
    Keep = 1,              // left as drawn (also 0, "unspecified")
    RestoreBackground = 2, // cleared to transparent
    RestorePrevious = 3,   // put back as it was before this frame
};

struct GifFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    Pixels pixels; // width * height
    Disposal disposal = Disposal::Keep;
};

// The canvas as shown after each frame: transparent at first, each frame drawn over what the previous one left
// (its transparent pixels let the canvas show), clipped to the canvas.
std::vector<Pixels> composeFrames(int width, int height, std::span<const GifFrame> frames);

// A frame's display time. Delays under 2/100 s are taken as 100 ms, as browsers do: files written for them count
// on it, and a 0 delay would spin.
int frameDelayMs(int delayCentiseconds);

} // namespace app::win32
