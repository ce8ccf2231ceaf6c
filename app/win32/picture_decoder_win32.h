// SPDX-License-Identifier: MIT
#pragma once

#include "gif_frames.h"

#include <span>
#include <vector>

namespace app::win32 {

// A picture file decoded by WIC: every frame composed onto the full canvas, BGRA with straight alpha.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<Pixels> frames;
    std::vector<int> delaysMs; // one per frame; an animation when there is more than one frame
};

// A JPEG, PNG or GIF file image; no frames when WIC cannot read it. The calling thread must have COM initialised.
DecodedPicture decodePicture(std::span<const unsigned char> fileImage);

} // namespace app::win32
