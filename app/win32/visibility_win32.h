// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

namespace app::win32 {

// Hides the window when the user sees it and brings it back when not; nothing else. Safe from any thread: the flag is
// read and written in one step on the window's own thread (the message is posted; nobody waits for it).
void toggleWindowVisible(HWND window);

// The toggle itself, on the window's thread. A minimised window counts as out of sight: it is restored rather than
// hidden, so F10 or the tray never leaves it minimised or hides what the user was looking for. A window brought back
// comes to the front, above the program the user works in.
void toggleWindowNow(HWND window);

} // namespace app::win32
