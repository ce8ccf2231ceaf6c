// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// The window as plain data that each front end turns into its own controls: no toolkit type appears here.
namespace app {

// A colour as 0xAARRGGBB (alpha always 255), the layout Qt's QRgb has; a Win32 COLORREF is made from its bytes.
using Rgb = std::uint32_t;
constexpr Rgb rgb(int red, int green, int blue)
{
    return 0xFF000000u | static_cast<Rgb>(red) << 16 | static_cast<Rgb>(green) << 8 | static_cast<Rgb>(blue);
}

struct Point {
    int x = 0;
    int y = 0;
};

struct Size {
    int width = 0;
    int height = 0;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

enum class HorizontalAlignment { Left, Centre, Right };
enum class VerticalAlignment { Top, Centre, Bottom };

struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::Left;
    VerticalAlignment vertical = VerticalAlignment::Centre;
};

enum class ControlKind {
    PushButton,
    StyledButton,
    Label,
    TransparentLabel,
    PictureBox,
    Slider,
    DropDownList,
    Frame,
    Timer,
    TabControl,
};

// The faces the layout names. None of them exists on a stock Linux desktop; fonts.cpp picks the stand-ins.
enum class FontFace {
    Default, // the default face of the GBK character set
    YaHei,   // "微软雅黑"
    Kai,     // "楷体"
    Song,    // "宋体"
};

struct FontSpec {
    FontFace face = FontFace::Default;
    int pixelSize = 12; // character height
    bool bold = false;
};

struct ColourPair {
    Rgb text = 0;
    Rgb background = 0;
};

// One control of the window. Places are relative to the parent; for the controls on a page of the tab control they
// are relative to the tab control itself (whose strip lies above the pages), as the layout gives them.
struct ControlDescription {
    const char* name = "";
    ControlKind kind = ControlKind::Label;
    const char* parent = ""; // "" for the window itself; the tab control or the frame otherwise
    int page = 0;            // 1 to 5 for the controls on a page of 选择夹1
    Rect geometry{};
    bool shown = true;
    const char* text = "";
    std::optional<Rgb> textColour{};
    std::optional<Rgb> background{};
    FontSpec font{};
    Alignment alignment{};
    bool wordWrap = false;
    int lineHeight = 0;                        // transparent labels: fixed row height in pixels, 0 for the face's own
    bool ownPicture = false;                   // picture boxes that carry their picture in the description
    std::array<ColourPair, 3> buttonColours{}; // styled buttons: normal; pointer over or pressed; focused
    int clipId = 0;                            // sound buttons: the clip their click plays
};

struct PageDescription {
    const char* caption;
    int tabWidth; // the strip's divisions lie under the gray bars 标签3, 标签5, 标签6 and 标签7
};

inline constexpr const char* kWindowTitle = "YY主持 主播 直播 快手直播录段子必备音效软件";
// The outer 402 x 516 less the 3-pixel border and the 25-pixel caption.
inline constexpr Size kClientSize{396, 488};
inline constexpr int kTabStripHeight = 23;
// Where the pages of 选择夹1 begin inside it. The layout places page controls relative to the tab control itself.
inline constexpr Point kPageTopLeft{0, 27};
inline constexpr int kSliderMinimum = 1;
inline constexpr int kSliderMaximum = 50;
inline constexpr int kDroppedListMinHeight = 160;

// Which sound button sits in which cell: [page][row][column], pages 1 to 3. Pages 2 and 3 do not go in number order.
using SoundButtonGrid = std::array<std::array<std::array<int, 5>, 6>, 3>;
inline constexpr SoundButtonGrid kSoundButtonGrid{{
    {{{1, 2, 3, 4, 5},
      {6, 7, 8, 9, 10},
      {11, 12, 13, 14, 15},
      {16, 17, 18, 19, 20},
      {21, 22, 23, 24, 25},
      {26, 27, 28, 29, 30}}},
    {{{31, 32, 33, 34, 35},
      {40, 39, 38, 50, 36},
      {41, 42, 43, 44, 45},
      {46, 47, 48, 49, 37},
      {51, 52, 53, 54, 55},
      {56, 57, 58, 59, 60}}},
    {{{65, 64, 63, 62, 61},
      {70, 69, 68, 67, 66},
      {75, 74, 73, 72, 71},
      {80, 79, 78, 77, 76},
      {85, 84, 83, 82, 81},
      {90, 89, 88, 87, 86}}},
}};
inline constexpr std::array<int, 5> kSoundColumnLefts{6, 84, 162, 240, 318};
inline constexpr std::array<int, 6> kSoundRowTops{32, 64, 96, 128, 160, 192};
inline constexpr Size kSoundButtonSize{72, 32};

// Every control, in the layout's order, which is also the stacking order: an earlier control lies above a later one.
std::span<const ControlDescription> windowDescription();
std::span<const PageDescription> tabPages();
const ControlDescription* findControlDescription(const char* name);

} // namespace app
