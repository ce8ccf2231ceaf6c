// SPDX-License-Identifier: MIT
// Looks at the board's window from another Windows program, as a user's tools see it, for the tests under Wine.
//
// usage: window_state state|minimize
//   state      prints "visible=V minimized=M foreground=F" (each 0 or 1) for the board's window
//   minimize   minimises it as its caption's button does
// Ends with status 1 when there is no board window.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    HWND window = FindWindowW(L"QinglanSfxMainWindow", nullptr);
    if (!window || argc != 2)
        return 1;
    if (std::strcmp(argv[1], "minimize") == 0) {
        PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return 0;
    }
    std::printf("visible=%d minimized=%d foreground=%d\n", IsWindowVisible(window) ? 1 : 0, IsIconic(window) ? 1 : 0,
                GetForegroundWindow() == window ? 1 : 0);
    return 0;
}
