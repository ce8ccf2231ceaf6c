// SPDX-License-Identifier: MIT
#pragma once

#include "window_description.h"

#include <windows.h>

// The description's plain values as GDI's.
namespace app::win32 {

inline COLORREF colorRef(Rgb colour) { return RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF); }

} // namespace app::win32
