// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

namespace app::win32 {

// Hides the window when it is visible and shows it when it is hidden; nothing else. Safe from any thread: the flag is
// read and written in one step on the window's own thread (the message is posted; nobody waits for it).
void toggleWindowVisible(HWND window);

} // namespace app::win32
