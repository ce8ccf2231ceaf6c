// SPDX-License-Identifier: MIT
#pragma once

#include "embedded_blob.h"

#include <array>
#include <vector>

namespace decor {

inline constexpr int kSlideshowLength = 7;
// Picture numbers of one box's cycle; the successor of the last is the first.
using SlideshowSequence = std::array<int, kSlideshowLength>;

// 图片框4, 图片框5, 图片框6, in the order a tick advances them. The first of each is what start-up shows.
inline constexpr std::array<SlideshowSequence, 3> kSlideshowSequences{{
    {1, 2, 3, 4, 5, 6, 7},
    {8, 9, 10, 11, 12, 13, 14},
    {15, 16, 17, 18, 19, 20, 21},
}};

// One slideshow picture box. The rotation keeps no counter: the picture a box shows is its whole state.
class SlideshowBox {
public:
    virtual ~SlideshowBox() = default;
    // The bytes last given to the box, in blob layout (int32 1, int32 length, payload); empty when it has none.
    virtual std::vector<unsigned char> picture() const = 0;
    virtual void setPicture(const assets::EmbeddedBlob* blob) = 0;
};

// Gives the blob of slideshow picture n (1..21); the program passes assets::slideshowPicture.
using SlideshowPictures = const assets::EmbeddedBlob* (*)(int n);

// One tick of the rotation: each box, 图片框4 first, moves on to the successor of the picture it shows; a box
// showing no picture or one from outside its cycle is left as it is, for good.
void advanceSlideshow(const std::array<SlideshowBox*, 3>& boxes, SlideshowPictures pictures);

} // namespace decor
