// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <span>

namespace decor {

// The five pictures of page 5 that grow under the pointer, in the order the others are restored.
enum class ZoomBox { Box7, Box9, Box10, Box11, Box12 };
inline constexpr std::array<ZoomBox, 5> kZoomBoxes{ZoomBox::Box7, ZoomBox::Box9, ZoomBox::Box10, ZoomBox::Box11,
                                                   ZoomBox::Box12};
inline constexpr int kZoomBoxCount = 5;

// Control names of the boxes, indexed like kZoomBoxes.
inline constexpr std::array<const char*, 5> kZoomBoxNames{"图片框7", "图片框9", "图片框10", "图片框11", "图片框12"};

// Left, top, width, height relative to the tab control.
struct ZoomGeometry {
    int left;
    int top;
    int width;
    int height;
    friend bool operator==(const ZoomGeometry&, const ZoomGeometry&) = default;
};

inline constexpr std::array<ZoomGeometry, 5> kLayoutGeometry{{
    {2, 32, 100, 100},
    {2, 136, 100, 90},
    {106, 32, 100, 100},
    {210, 32, 180, 100},
    {106, 136, 230, 90},
}};
inline constexpr std::array<ZoomGeometry, 5> kGrownGeometry{{
    {2, 32, 130, 170},
    {2, 74, 150, 150},
    {106, 32, 220, 140},
    {150, 32, 280, 120},
    {106, 100, 290, 130},
}};

enum class ZoomOp { Left, Top, Width, Height, BringToTop };
struct ZoomWrite {
    ZoomOp op;
    int value; // unused for BringToTop
    friend bool operator==(const ZoomWrite&, const ZoomWrite&) = default;
};

// The writes that grow a box, in their fixed order (each box has its own: some raise first, some last).
std::span<const ZoomWrite> growWrites(ZoomBox box);
// The writes that put a box back to its layout geometry; they touch exactly the properties that growing changed.
std::span<const ZoomWrite> restoreWrites(ZoomBox box);
// What the window surface's handler writes to 图片框12.
std::span<const ZoomWrite> resetZoom12Writes();

// The five boxes as the zoom handlers see them. Each write takes effect at once.
class ZoomBoxes {
public:
    virtual ~ZoomBoxes() = default;
    virtual void setLeft(ZoomBox box, int left) = 0;
    virtual void setTop(ZoomBox box, int top) = 0;
    virtual void setWidth(ZoomBox box, int width) = 0;
    virtual void setHeight(ZoomBox box, int height) = 0;
    // Top of the siblings' stacking order, without moving, resizing, activating or focusing the box.
    virtual void bringToTop(ZoomBox box) = 0;
};

// Mouse moved over `box`: grow it and raise it, then restore the other four. Nothing is compared first, so every
// pointer move rewrites values that are usually already in place.
void zoomPicture(ZoomBoxes& boxes, ZoomBox box);

// Mouse moved over the window's bare surface: only 图片框12 (whose grown form covers 超级按钮2) goes back; the
// stacking order and the other boxes are left alone.
void resetZoom12(ZoomBoxes& boxes);

} // namespace decor
