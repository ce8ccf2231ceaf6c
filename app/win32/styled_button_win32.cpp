// SPDX-License-Identifier: MIT
#include "styled_button_win32.h"

#include "wide_text.h"

#include <commctrl.h>

namespace app::win32 {

namespace {

// The subclass id, and the name of the window property that marks a button as under the pointer.
constexpr UINT_PTR kHoverSubclassId = 1;
constexpr const wchar_t* kHotProperty = L"QinglanSfxHot";

// The first WM_MOUSEMOVE sets the property, asks for one WM_MOUSELEAVE and repaints.
// TrackMouseEvent fires once, so the request is renewed only after a leave has removed the
// property.
LRESULT CALLBACK followPointer(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_MOUSEMOVE:
        if (!GetPropW(button, kHotProperty)) {
            SetPropW(button, kHotProperty, reinterpret_cast<HANDLE>(1));
            TRACKMOUSEEVENT leave{sizeof(TRACKMOUSEEVENT), TME_LEAVE, button, 0};
            TrackMouseEvent(&leave);
            // No erase is needed, because drawStyledButton fills the whole rectangle.
            InvalidateRect(button, nullptr, FALSE);
        }
        break;
    case WM_MOUSELEAVE:
        RemovePropW(button, kHotProperty);
        InvalidateRect(button, nullptr, FALSE);
        break;
    // The property and the subclass are removed before the window is gone, so neither outlives the
    // button.
    case WM_NCDESTROY:
        RemovePropW(button, kHotProperty);
        RemoveWindowSubclass(button, followPointer, kHoverSubclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(button, message, wParam, lParam);
}

} // namespace

StyledButtonState styledButtonState(bool pressed, bool hot, bool focused)
{
    // Pressed or hot wins over focus; for example, pressed = false, hot = false and focused = true
    // give Focused.
    if (pressed || hot)
        return StyledButtonState::HotOrPressed;
    return focused ? StyledButtonState::Focused : StyledButtonState::Normal;
}

void trackPointer(HWND button) { SetWindowSubclass(button, followPointer, kHoverSubclassId, 0); }

bool pointerIsOver(HWND button) { return GetPropW(button, kHotProperty) != nullptr; }

void drawStyledButton(const DRAWITEMSTRUCT& item, const ControlDescription& d, HFONT font)
{
    const bool focused = item.itemState & ODS_FOCUS;
    const StyledButtonState state =
        styledButtonState(item.itemState & ODS_SELECTED, pointerIsOver(item.hwndItem), focused);
    // The enum's value indexes buttonColours: Normal 0, HotOrPressed 1, Focused 2.
    const ColourPair colours = d.buttonColours[static_cast<std::size_t>(state)];
    RECT box = item.rcItem;
    HBRUSH fill = CreateSolidBrush(colorRef(colours.background));
    FillRect(item.hDC, &box, fill);
    DeleteObject(fill);

    // The caption centred as a block, whatever its number of lines.
    const std::wstring caption = widen(d.text);
    HGDIOBJ oldFont = SelectObject(item.hDC, font);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, colorRef(colours.text));
    RECT measured = box;
    // DT_CALCRECT only measures: measured gets the height of all lines, split at line breaks.
    DrawTextW(item.hDC, caption.c_str(), -1, &measured, DT_CENTER | DT_NOPREFIX | DT_CALCRECT);
    RECT text = box;
    // For example, a box 40 high and two 16-pixel lines: 40 - 32 = 8, halved, moves the text down
    // 4 pixels.
    text.top += ((box.bottom - box.top) - (measured.bottom - measured.top)) / 2;
    DrawTextW(item.hDC, caption.c_str(), -1, &text, DT_CENTER | DT_NOPREFIX);
    SelectObject(item.hDC, oldFont);

    // Drawn last, over the fill and the caption.
    if (focused) {
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        FrameRect(item.hDC, &box, black);
    }
}

} // namespace app::win32
