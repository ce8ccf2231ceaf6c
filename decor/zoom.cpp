// SPDX-License-Identifier: MIT
#include "zoom.h"

#include <cstddef>

namespace decor {

namespace {

// Shorthand builders for the tables below. raise carries a value of 0 that apply never reads.
constexpr ZoomWrite left(int v) { return {ZoomOp::Left, v}; }
constexpr ZoomWrite top(int v) { return {ZoomOp::Top, v}; }
constexpr ZoomWrite width(int v) { return {ZoomOp::Width, v}; }
constexpr ZoomWrite height(int v) { return {ZoomOp::Height, v}; }
constexpr ZoomWrite raise() { return {ZoomOp::BringToTop, 0}; }

// The grow tables are in ZoomBox order. Each table's write order is kept as listed: raise comes
// first for boxes 7, 10 and 11, and last for 9 and 12.
constexpr ZoomWrite kGrow7[]{raise(), width(130), height(170)};
constexpr ZoomWrite kGrow9[]{height(150), width(150), top(74), raise()};
constexpr ZoomWrite kGrow10[]{raise(), width(220), height(140)};
constexpr ZoomWrite kGrow11[]{raise(), height(120), width(280), left(150)};
constexpr ZoomWrite kGrow12[]{height(130), width(290), top(100), raise()};

// Each restore table undoes only what the matching grow table changed. For example, box 9 grows to
// height 150, width 150 and top 74, and goes back to 90, 100 and 136 from kLayoutGeometry.
constexpr ZoomWrite kRestore7[]{width(100), height(100)};
constexpr ZoomWrite kRestore9[]{height(90), width(100), top(136)};
constexpr ZoomWrite kRestore10[]{height(100), width(100)};
constexpr ZoomWrite kRestore11[]{height(100), width(180), left(210)};
constexpr ZoomWrite kRestore12[]{height(90), width(230), top(136)};

constexpr ZoomWrite kReset12[]{left(106), top(136), height(90), width(230)};

// Both arrays are indexed by the ZoomBox value, so their order must match the enum: Box7 is 0 and
// Box12 is 4.
constexpr std::array<std::span<const ZoomWrite>, 5> kGrow{kGrow7, kGrow9, kGrow10, kGrow11, kGrow12};
constexpr std::array<std::span<const ZoomWrite>, 5> kRestore{kRestore7, kRestore9, kRestore10, kRestore11, kRestore12};

void apply(ZoomBoxes& boxes, ZoomBox box, std::span<const ZoomWrite> writes)
{
    for (const ZoomWrite& w : writes) {
        switch (w.op) {
        case ZoomOp::Left:
            boxes.setLeft(box, w.value);
            break;
        case ZoomOp::Top:
            boxes.setTop(box, w.value);
            break;
        case ZoomOp::Width:
            boxes.setWidth(box, w.value);
            break;
        case ZoomOp::Height:
            boxes.setHeight(box, w.value);
            break;
        case ZoomOp::BringToTop:
            boxes.bringToTop(box);
            break;
        }
    }
}

} // namespace

std::span<const ZoomWrite> growWrites(ZoomBox box) { return kGrow[std::size_t(box)]; }
std::span<const ZoomWrite> restoreWrites(ZoomBox box) { return kRestore[std::size_t(box)]; }
std::span<const ZoomWrite> resetZoom12Writes() { return kReset12; }

void zoomPicture(ZoomBoxes& boxes, ZoomBox box)
{
    apply(boxes, box, growWrites(box));
    // The restores run in kZoomBoxes order after the grow and skip only the hovered box, so each
    // call applies four restore tables.
    for (ZoomBox other : kZoomBoxes)
        if (other != box)
            apply(boxes, other, restoreWrites(other));
}

void resetZoom12(ZoomBoxes& boxes) { apply(boxes, ZoomBox::Box12, resetZoom12Writes()); }

} // namespace decor
