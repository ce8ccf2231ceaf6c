// SPDX-License-Identifier: MIT
// The peer of wine_idle: a bare Win32 window of the board's size with a few Chinese labels and its message loop,
// nothing else; what a Windows program costs under Wine while nothing happens.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    WNDCLASSW c{};
    c.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_DESTROY)
            PostQuitMessage(0);
        return DefWindowProcW(window, message, wParam, lParam);
    };
    c.hInstance = instance;
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    c.lpszClassName = L"bare";
    RegisterClassW(&c);
    const HWND window = CreateWindowW(L"bare", L"bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 402, 513,
                                      nullptr, nullptr, instance, nullptr);
    for (int i = 0; i < 5; ++i)
        CreateWindowW(L"STATIC", L"段子笑声", WS_CHILD | WS_VISIBLE, 10, 10 + 30 * i, 120, 24, window, nullptr,
                      instance, nullptr);
    ShowWindow(window, show);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
