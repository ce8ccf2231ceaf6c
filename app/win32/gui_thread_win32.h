// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <functional>

namespace app::win32 {

// Posted to the main window: lParam is a std::function<void()> on the heap, which the window runs and deletes.
inline constexpr UINT kRunOnWindowThread = WM_APP + 2;

// Hands fn to window's thread and returns at once; fn runs there while the window is there, and never once it has
// gone. Posts made from one thread run in the order they were made. From any thread.
void postToWindowThread(HWND window, std::function<void()> fn);

// The window's side: runs and deletes what a kRunOnWindowThread message carries.
void runPosted(LPARAM posted);

} // namespace app::win32
