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

void advanceSlideshow(const std::array<SlideshowBox*, 3>& boxes, SlideshowPictures pictures)
{
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        const SlideshowSequence& sequence = kSlideshowSequences[b];
        // One read per box is enough: nothing else writes these pictures between the comparisons.
        const std::vector<unsigned char> shown = boxes[b]->picture();
        if (!wellFormedBlob(shown))
            continue;
        for (std::size_t k = 0; k < sequence.size(); ++k) {
            // blobEquals looks at the lengths first: the 21 pictures all differ in length, so at most one member
            // per box costs a byte-by-byte comparison (up to 61,882 bytes) and the other six are told apart free.
            if (assets::blobEquals(shown.data(), pictures(sequence[k]))) {
                boxes[b]->setPicture(pictures(sequence[(k + 1) % sequence.size()]));
                break;
            }
        }
    }
}

} // namespace decor
