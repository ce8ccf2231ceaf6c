// SPDX-License-Identifier: MIT
#include "slideshow.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace decor {

namespace {

// Only a byte array that really holds a whole blob may go to blobEquals, which trusts the length field: an empty
// read-back (no picture) has no header at all.
bool wellFormedBlob(const std::vector<unsigned char>& bytes)
{
    if (bytes.size() < static_cast<std::size_t>(assets::kBlobHeaderSize))
        return false;
    std::int32_t length;
    std::memcpy(&length, bytes.data() + 4, sizeof length);
    return length >= 0 && bytes.size() == static_cast<std::size_t>(assets::kBlobHeaderSize) + std::size_t(length);
}

} // namespace

int slideshowMember(const std::vector<unsigned char>& picture, const SlideshowSequence& sequence,
                    SlideshowPictures pictures)
{
    if (!wellFormedBlob(picture))
        return 0;
    for (int number : sequence) {
        // blobEquals looks at the lengths first: the 21 pictures all differ in length, so at most one member per
        // box costs a byte-by-byte comparison (up to 61,882 bytes) and the other six are told apart for free.
        if (assets::blobEquals(picture.data(), pictures(number)))
            return number;
    }
    return 0;
}

void advanceSlideshow(const std::array<SlideshowBox*, 3>& boxes, SlideshowPictures pictures)
{
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        const SlideshowSequence& sequence = kSlideshowSequences[b];
        // One read per box is enough: nothing else writes these pictures between the comparisons.
        const std::vector<unsigned char> shown = boxes[b]->picture();
        const int member = slideshowMember(shown, sequence, pictures);
        for (int k = 0; k < kSlideshowLength; ++k) {
            if (sequence[std::size_t(k)] == member) {
                boxes[b]->setPicture(pictures(sequence[std::size_t((k + 1) % kSlideshowLength)]));
                break;
            }
        }
    }
}

} // namespace decor
