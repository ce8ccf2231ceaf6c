// SPDX-License-Identifier: MIT
#include "picture_scaling.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace app::win32 {

namespace {

// For each target index, the source indices it covers and how much of each (the weights sum to 1).
struct Span {
    int first = 0;
    std::vector<double> weights;
};

std::vector<Span> spans(int sourceSize, int size)
{
    std::vector<Span> result(static_cast<std::size_t>(size));
    const double scale = static_cast<double>(sourceSize) / size;
    for (int i = 0; i < size; ++i) {
        const double from = i * scale;
        const double to = (i + 1) * scale;
        Span& span = result[static_cast<std::size_t>(i)];
        span.first = static_cast<int>(std::floor(from));
        for (int s = span.first; s < to && s < sourceSize; ++s)
            span.weights.push_back((std::min<double>(s + 1, to) - std::max<double>(s, from)) / scale);
    }
    return result;
}

std::array<double, 4> channels(std::uint32_t pixel)
{
    return {double(pixel & 0xFF), double(pixel >> 8 & 0xFF), double(pixel >> 16 & 0xFF), double(pixel >> 24)};
}

std::uint32_t pack(const std::array<double, 4>& c)
{
    std::uint32_t pixel = 0;
    for (int i = 3; i >= 0; --i)
        pixel = pixel << 8 | static_cast<std::uint32_t>(std::clamp(std::lround(c[std::size_t(i)]), 0L, 255L));
    return pixel;
}

} // namespace

Pixels scaleArea(const Pixels& source, int sourceWidth, int sourceHeight, int width, int height)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0 ||
        source.size() != static_cast<std::size_t>(sourceWidth) * static_cast<std::size_t>(sourceHeight))
        return {};
    // Rows first, then columns: each pass is a weighted sum over one direction.
    const std::vector<Span> across = spans(sourceWidth, width);
    const std::vector<Span> down = spans(sourceHeight, height);
    std::vector<std::array<double, 4>> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(sourceHeight));
    for (int y = 0; y < sourceHeight; ++y)
        for (int x = 0; x < width; ++x) {
            const Span& span = across[std::size_t(x)];
            std::array<double, 4> sum{};
            for (std::size_t k = 0; k < span.weights.size(); ++k) {
                const auto c =
                    channels(source[std::size_t(y) * std::size_t(sourceWidth) + std::size_t(span.first) + k]);
                for (std::size_t i = 0; i < 4; ++i)
                    sum[i] += c[i] * span.weights[k];
            }
            rows[std::size_t(y) * std::size_t(width) + std::size_t(x)] = sum;
        }
    Pixels result(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const Span& span = down[std::size_t(y)];
        for (int x = 0; x < width; ++x) {
            std::array<double, 4> sum{};
            for (std::size_t k = 0; k < span.weights.size(); ++k) {
                const auto& c = rows[(std::size_t(span.first) + k) * std::size_t(width) + std::size_t(x)];
                for (std::size_t i = 0; i < 4; ++i)
                    sum[i] += c[i] * span.weights[k];
            }
            result[std::size_t(y) * std::size_t(width) + std::size_t(x)] = pack(sum);
        }
    }
    return result;
}

} // namespace app::win32
