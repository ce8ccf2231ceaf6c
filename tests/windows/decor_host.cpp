// SPDX-License-Identifier: MIT
// A window that holds the Win32 decorations and the tray icon, for the tests under Wine: stand-ins of its own for the
// controls the front end makes (the pages of the tab control, the frame 外形框1, a link button), everything else
// made by app::win32::Decorations and app::win32::TrayIcon from the window description.
//
// usage: decor_host [--page 4|5] [--clock-ms N]
// Prints "client X Y" (the window's client origin on the screen) and "ready", then a line per event: "tray N" for a
// tray click of kind N (which also hides or shows the window), "hidden"/"shown". Reads "page N" lines (show page 4
// or 5); ends, with status 0, when its standard input ends.
#include "clock_tick.h"
#include "contact_info.h"
#include "decorations_win32.h"
#include "fonts_win32.h"
#include "links_win32.h"
#include "tray_icon_win32.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

using namespace app;
using namespace app::win32;

namespace {

constexpr Point kTabControl{0, 5};           // 选择夹1 in the window
constexpr Rect kFrame{114, 462, 212, 24};    // 外形框1
constexpr Rect kWebButton{326, 462, 70, 24}; // 超级按钮3
constexpr int kWebButtonId = 100;
constexpr UINT kShowPage = WM_APP + 1;

Decorations* g_decorations = nullptr;
AddressOpener* g_opener = nullptr;

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void fill(HWND window, HDC dc, COLORREF colour, COLORREF outline, bool outlined)
{
    RECT client;
    GetClientRect(window, &client);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    if (outlined) {
        HBRUSH edge = CreateSolidBrush(outline);
        FrameRect(dc, &client, edge);
        DeleteObject(edge);
    }
}

// The window, the pages and the frame paint a plain colour, for WM_PAINT and for a transparent label's
// WM_PRINTCLIENT alike; the frame also its outline.
LRESULT CALLBACK surfaceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool frame = GetWindowLongPtrW(window, GWLP_ID) == 1;
    const COLORREF colour = frame ? RGB(0, 224, 128) : GetSysColor(COLOR_3DFACE);
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        fill(window, dc, colour, RGB(255, 255, 255), frame);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        fill(window, reinterpret_cast<HDC>(wParam), colour, RGB(255, 255, 255), frame);
        return 0;
    case WM_MOUSEMOVE:
        if (!GetParent(window) && g_decorations)
            g_decorations->surfaceMouseMoved();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kWebButtonId && g_opener)
            openWebPages(*g_opener);
        return 0;
    case kShowPage:
        for (int page = 4; page <= 5; ++page)
            ShowWindow(GetDlgItem(window, page), static_cast<int>(wParam) == page ? SW_SHOWNA : SW_HIDE);
        return 0;
    case WM_DESTROY:
        if (!GetParent(window))
            PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND child(HWND parent, const Rect& r, int id, bool shown)
{
    return CreateWindowExW(0, L"DecorHostSurface", L"", WS_CHILD | WS_CLIPCHILDREN | (shown ? WS_VISIBLE : 0), r.x, r.y,
                           r.width, r.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    int page = 5;
    int clockMs = static_cast<int>(decor::kClockPeriod.count());
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--page") == 0)
            page = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--clock-ms") == 0)
            clockMs = std::atoi(argv[i + 1]);
    }

    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = surfaceProc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    c.lpszClassName = L"DecorHostSurface";
    RegisterClassExW(&c);

    // A popup has no frame: its client area is the whole window, at a place the test knows.
    HWND window =
        CreateWindowExW(0, L"DecorHostSurface", L"decor host", WS_POPUP | WS_CLIPCHILDREN, 100, 100, kClientSize.width,
                        kClientSize.height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    const Rect tabRect{kTabControl.x, kTabControl.y, 400, 230};
    HWND pages[2] = {child(window, tabRect, 4, page == 4), child(window, tabRect, 5, page == 5)};
    HWND frame = child(window, kFrame, 1, true);
    CreateWindowExW(0, L"BUTTON", L"web", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, kWebButton.x, kWebButton.y,
                    kWebButton.width, kWebButton.height, window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kWebButtonId)), GetModuleHandleW(nullptr), nullptr);

    FontCache fonts;
    ShellAddressOpener opener;
    g_opener = &opener;
    {
        Decorations decorations(window, fonts, opener);
        g_decorations = &decorations;
        decorations.addControls([&](const ControlDescription& d) -> ControlParent {
            if (d.page == 4 || d.page == 5)
                return {pages[d.page - 4], {0, 0}};
            if (std::strcmp(d.parent, "外形框1") == 0)
                return {frame, {0, 0}};
            return {window, {0, 0}};
        });
        decorations.showFirstSlides();
        decorations.setLabelText("透明标签3", contactText());
        decorations.setClockPeriod(std::chrono::milliseconds(clockMs));

        TrayIcon tray({.activated =
                           [window](TrayEvent event) {
                               const std::string line = "tray " + std::to_string(static_cast<int>(event));
                               say(line.c_str());
                               const bool visible = IsWindowVisible(window);
                               ShowWindow(window, visible ? SW_HIDE : SW_SHOWNOACTIVATE);
                               say(visible ? "hidden" : "shown");
                           },
                       .contextMenu = {}});

        ShowWindow(window, SW_SHOWNOACTIVATE);
        UpdateWindow(window);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        std::printf("client %ld %ld\ntray %s\n", origin.x, origin.y, tray.isShown() ? "added" : "missing");
        say("ready");

        // The test ends the host by closing its input, as a user closes the window.
        std::thread([window] {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, stdin)) {
                int page = 0;
                if (std::sscanf(buffer, "page %d", &page) == 1)
                    PostMessageW(window, kShowPage, static_cast<WPARAM>(page), 0);
            }
            PostMessageW(window, WM_CLOSE, 0, 0);
        }).detach();

        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        g_decorations = nullptr;
    }
    say("closed");
    return 0;
}
