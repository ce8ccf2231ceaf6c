// SPDX-License-Identifier: MIT
#include "picture_scaling.h"

#include <algorithm>
#include <cmath>

namespace app::win32 {

namespace {

// For each target index, the source indices it covers and how much of each (the weights sum to 1).
struct Span {
    // The first source index that the target index covers.
    int first = 0;
    // One weight for each consecutive source index from first.
    std::vector<float> weights;
};

std::vector<Span> spans(int sourceSize, int size)
{
    std::vector<Span> result(static_cast<std::size_t>(size));
    // Example: 5 source pixels to 2 gives scale 2.5; target 0 covers [0, 2.5) with weights 0.4,
    // 0.4, 0.2, and target 1 covers [2.5, 5) from index 2 with 0.2, 0.4, 0.4.
    const double scale = static_cast<double>(sourceSize) / size;
    for (int i = 0; i < size; ++i) {
        const double from = i * scale;
        const double to = (i + 1) * scale;
        Span& span = result[static_cast<std::size_t>(i)];
        // When enlarging, scale is below 1: from 2 to 5, target 1 covers [0.4, 0.8) inside source
        // 0, one weight of 0.4 / 0.4 = 1.
        span.first = static_cast<int>(std::floor(from));
        // The sourceSize bound keeps floating-point rounding in `to` from reaching past the last
        // source index.
        for (int s = span.first; s < to && s < sourceSize; ++s)
            span.weights.push_back(
                static_cast<float>((std::min<double>(s + 1, to) - std::max<double>(s, from)) / scale));
    }
    return result;
}

} // namespace

Pixels scaleArea(const Pixels& source, int sourceWidth, int sourceHeight, int width, int height)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0 ||
        source.size() != static_cast<std::size_t>(sourceWidth) * static_cast<std::size_t>(sourceHeight))
        return {};
    // Rows first, then columns: each pass is a weighted sum over one direction, four channels side by side.
    const std::vector<Span> across = spans(sourceWidth, width);
    const std::vector<Span> down = spans(sourceHeight, height);
    const auto w = static_cast<std::size_t>(width);
    // The row pass output holds width times sourceHeight pixels as four floats each, zeroed so the
    // sums start at zero.
    std::vector<float> rows(w * static_cast<std::size_t>(sourceHeight) * 4);
    for (std::size_t y = 0; y < static_cast<std::size_t>(sourceHeight); ++y) {
        const std::uint32_t* line = source.data() + y * static_cast<std::size_t>(sourceWidth);
        float* out = rows.data() + y * w * 4;
        for (std::size_t x = 0; x < w; ++x, out += 4) {
            const Span& span = across[x];
            for (std::size_t k = 0; k < span.weights.size(); ++k) {
                const std::uint32_t p = line[static_cast<std::size_t>(span.first) + k];
                const float weight = span.weights[k];
                // Channels are unpacked in byte order, from byte 0 (blue) up to byte 3 (alpha).
                out[0] += float(p & 0xFF) * weight;
                out[1] += float(p >> 8 & 0xFF) * weight;
                out[2] += float(p >> 16 & 0xFF) * weight;
                out[3] += float(p >> 24) * weight;
            }
        }
    }
    Pixels result(w * static_cast<std::size_t>(height));
    std::vector<float> sum(w * 4);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        const Span& span = down[y];
        // The column sums are reset for each output row.
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (std::size_t k = 0; k < span.weights.size(); ++k) {
            const float* in = rows.data() + (static_cast<std::size_t>(span.first) + k) * w * 4;
            const float weight = span.weights[k];
            for (std::size_t i = 0; i < w * 4; ++i)
                sum[i] += in[i] * weight;
        }
        for (std::size_t x = 0; x < w; ++x) {
            std::uint32_t pixel = 0;
            // Counting c down from 3 puts alpha back in the top byte and channel 0 in the low
            // byte; rounding and clamping keep float drift inside 0 to 255.
            for (std::size_t c = 4; c-- > 0;)
                pixel = pixel << 8 | static_cast<std::uint32_t>(std::clamp(std::lround(sum[x * 4 + c]), 0L, 255L));
            result[y * w + x] = pixel;
        }
    }
    return result;
}

} // namespace app::win32
