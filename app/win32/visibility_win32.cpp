// SPDX-License-Identifier: MIT
#include "visibility_win32.h"

#include "main_window_win32.h"

namespace app::win32 {

void toggleWindowVisible(HWND window) { PostMessageW(window, kToggleVisibleMessage, 0, 0); }

} // namespace app::win32
