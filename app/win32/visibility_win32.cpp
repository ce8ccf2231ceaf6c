// SPDX-License-Identifier: MIT
#include "visibility_win32.h"

#include "main_window_win32.h"

namespace app::win32 {

namespace {

// Windows lets only the program the user works in change the foreground window. F10 reaches the board while another
// program is in front and the tray's click is the shell's: where Windows refuses, the board's thread joins the input
// of the window in front for a moment, which is what the user's own key press would have given it.
void bringToFront(HWND window)
{
    SetForegroundWindow(window);
    HWND front = GetForegroundWindow();
    if (front == window || !front)
        return;
    const DWORD frontThread = GetWindowThreadProcessId(front, nullptr);
    const DWORD ownThread = GetCurrentThreadId();
    if (frontThread != ownThread && AttachThreadInput(ownThread, frontThread, TRUE)) {
        BringWindowToTop(window);
        SetForegroundWindow(window);
        AttachThreadInput(ownThread, frontThread, FALSE);
    }
}

} // namespace

void toggleWindowVisible(HWND window) { PostMessageW(window, kToggleVisibleMessage, 0, 0); }

void toggleWindowNow(HWND window)
{
    if (IsWindowVisible(window) && !IsIconic(window)) {
        ShowWindow(window, SW_HIDE);
        return;
    }
    // SW_RESTORE shows a hidden window too, and puts a minimised one back at its place.
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
    bringToFront(window);
}

} // namespace app::win32
