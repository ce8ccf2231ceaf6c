// SPDX-License-Identifier: MIT
#pragma once

#include "window_description.h"

#include <windows.h>

namespace app::win32 {

// A description colour as GDI's COLORREF.
inline COLORREF colorRef(Rgb colour) { return RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF); }

// The pair of colours a styled button shows: pressed or under the pointer, else focused, else normal.
enum class StyledButtonState { Normal, HotOrPressed, Focused };
StyledButtonState styledButtonState(bool pressed, bool hot, bool focused);

// Makes an owner-drawn button follow the pointer, so that it can be drawn in its "under the pointer" colours.
void trackPointer(HWND button);
bool pointerIsOver(HWND button);

// Draws the button in the colours of its state, its caption centred (one line or several), and the 1-pixel black
// frame while it has the focus.
void drawStyledButton(const DRAWITEMSTRUCT& item, const ControlDescription& d, HFONT font);

} // namespace app::win32
