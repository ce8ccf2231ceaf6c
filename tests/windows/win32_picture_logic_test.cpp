// SPDX-License-Identifier: MIT
// How the Win32 picture box builds a GIF's frames and stretches a picture to its box: plain logic, run natively and
// under Wine.
#include "gif_frames.h"
#include "picture_scaling.h"

#include <gtest/gtest.h>

#include <string>

using namespace app::win32;

namespace {

// Pixels are 32-bit values with alpha in the top byte, then red, green and blue. kClear has alpha
// 0 and is a transparent pixel, which is also what a canvas holds where nothing has been drawn.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kClear = 0;

// Builds a frame at left, top of width x height, with its pixels row by row. Keep, the default,
// leaves what the frame drew for the next one.
GifFrame frame(int left, int top, int width, int height, Pixels pixels, Disposal disposal = Disposal::Keep)
{
    return {left, top, width, height, std::move(pixels), disposal};
}

// A GIF's frames in order, and the whole canvas expected after each frame that is kept.
struct ComposeCase {
    std::string name;
    std::vector<GifFrame> frames;
    std::vector<Pixels> shown; // on a 2 x 1 canvas
};

class ComposeFrames : public testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeFrames, ShowsEachFrameOverWhatTheLastOneLeft)
{
    const ComposeCase& c = GetParam();
    EXPECT_EQ(composeFrames(2, 1, c.frames), c.shown);
}

// RestoreBackground clears the blue patch's cell after it has been shown, so the green frame at x
// 0 leaves {green, clear}; RestorePrevious puts the red back instead. A 2 x 2 patch at x 1 keeps
// only its first pixel, because the rest lies off the canvas. A 2 x 2 frame with one pixel is
// dropped and adds no picture.
INSTANTIATE_TEST_SUITE_P(
    Gif, ComposeFrames,
    testing::Values(ComposeCase{"FullFramesReplaceEachOther",
                                {frame(0, 0, 2, 1, {kRed, kRed}), frame(0, 0, 2, 1, {kBlue, kBlue})},
                                {{kRed, kRed}, {kBlue, kBlue}}},
                    ComposeCase{"TransparentPixelsLetThePreviousFrameShow",
                                {frame(0, 0, 2, 1, {kRed, kRed}), frame(0, 0, 2, 1, {kClear, kBlue})},
                                {{kRed, kRed}, {kRed, kBlue}}},
                    ComposeCase{"APatchDrawsAtItsOffset",
                                {frame(0, 0, 2, 1, {kRed, kRed}), frame(1, 0, 1, 1, {kBlue})},
                                {{kRed, kRed}, {kRed, kBlue}}},
                    ComposeCase{"RestoreBackgroundClearsTheAreaAfterItWasShown",
                                {frame(0, 0, 2, 1, {kRed, kRed}),
                                 frame(1, 0, 1, 1, {kBlue}, Disposal::RestoreBackground), frame(0, 0, 1, 1, {kGreen})},
                                {{kRed, kRed}, {kRed, kBlue}, {kGreen, kClear}}},
                    ComposeCase{"RestorePreviousPutsBackWhatWasThere",
                                {frame(0, 0, 2, 1, {kRed, kRed}), frame(1, 0, 1, 1, {kBlue}, Disposal::RestorePrevious),
                                 frame(0, 0, 1, 1, {kGreen})},
                                {{kRed, kRed}, {kRed, kBlue}, {kGreen, kRed}}},
                    ComposeCase{"APatchReachingPastTheCanvasIsCut",
                                {frame(1, 0, 2, 2, {kBlue, kGreen, kGreen, kGreen})},
                                {{kClear, kBlue}}},
                    ComposeCase{"AFrameShortOfItsOwnSizeIsLeftOut",
                                {frame(0, 0, 2, 1, {kRed, kRed}), frame(0, 0, 2, 2, {kBlue})},
                                {{kRed, kRed}}}),
    [](const testing::TestParamInfo<ComposeCase>& info) { return info.param.name; });

// Delays are given in hundredths of a second: 2 becomes 20 ms and 200 becomes 2000 ms, while 0 and
// 1 are shown for 100 ms.
TEST(GifFrames, DelaysUnderTwoHundredthsShowForATenthOfASecond)
{
    EXPECT_EQ(frameDelayMs(0), 100);
    EXPECT_EQ(frameDelayMs(1), 100);
    EXPECT_EQ(frameDelayMs(2), 20);
    EXPECT_EQ(frameDelayMs(200), 2000);
}

// A source of sourceWidth x sourceHeight pixels, row by row, stretched to width x height, and the
// pixels expected.
struct ScaleCase {
    std::string name;
    Pixels source;
    int sourceWidth;
    int sourceHeight;
    int width;
    int height;
    Pixels expected;
};

class ScaleArea : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleArea, AveragesTheSourceAreaUnderEachPixel)
{
    const ScaleCase& c = GetParam();
    EXPECT_EQ(scaleArea(c.source, c.sourceWidth, c.sourceHeight, c.width, c.height), c.expected);
}

// Black, blue, green and red average to 255 / 4 = 63.75 in each colour channel, which rounds to
// 0x40. Three into two: each target pixel covers 1.5 source pixels, so the first is (0x00 + 0x90 /
// 2) / 1.5 = 0x30 and the second is (0x90 / 2 + 0xF0) / 1.5 = 0xD0. A zero-width target or too few
// source pixels gives an empty result.
INSTANTIATE_TEST_SUITE_P(
    Stretch, ScaleArea,
    testing::Values(
        ScaleCase{"SameSizeIsUnchanged", {kRed, kBlue}, 2, 1, 2, 1, {kRed, kBlue}},
        ScaleCase{"FourPixelsIntoOneAverageEachChannel",
                  {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000},
                  2,
                  2,
                  1,
                  1,
                  {0xFF404040}},
        // Three source pixels into two: each target pixel covers one pixel whole and half of the middle one.
        ScaleCase{"PartlyCoveredPixelsCountByThePartCovered",
                  {0xFF000000, 0xFF000090, 0xFF0000F0},
                  3,
                  1,
                  2,
                  1,
                  {0xFF000030, 0xFF0000D0}},
        ScaleCase{
            "GrowingRepeatsPixels", {kRed, kBlue}, 2, 1, 4, 2, {kRed, kRed, kBlue, kBlue, kRed, kRed, kBlue, kBlue}},
        ScaleCase{"TheAspectRatioIsNotKept", {kRed, kBlue}, 2, 1, 2, 3, {kRed, kBlue, kRed, kBlue, kRed, kBlue}},
        ScaleCase{"AnEmptyTargetGivesNothing", {kRed}, 1, 1, 0, 5, {}},
        ScaleCase{"PixelsShortOfTheSourceSizeGiveNothing", {kRed}, 2, 2, 1, 1, {}}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

} // namespace
