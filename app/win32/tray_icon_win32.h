// SPDX-License-Identifier: MIT
#pragma once

#include "tray_clicks.h"

#include <windows.h>

#include <functional>
#include <string>

namespace app::win32 {

// What the notification area reports on the icon, numbered as the window's tray handler has them. A double click is
// no event of its own: its first click is one, and it toggles nothing more (TrayClicks).
enum class TrayEvent {
    Click = 1,       // left button released
    ContextMenu = 3, // right button released, or the keyboard's context-menu request
};

struct TrayHandlers {
    // The icon's clicks, and its menu requests while contextMenu is empty; the board toggles its window.
    std::function<void(TrayEvent)> activated;
    // When set, a menu request goes here instead, with the pointer's screen position. It runs with the thread
    // system-DPI aware, so a menu it shows is drawn at the display's own resolution; the menu's owner should be
    // messageWindow().
    std::function<void(POINT)> contextMenu;
};

// The program's icon in the notification area (Shell_NotifyIconW): the program file's own icon at the system's
// small-icon size (the embedded tray icon where the file has none), the tooltip "青岚音效大师，按F10键打开/关闭". It
// lives on a hidden window of its own, which also hears the shell's "TaskbarCreated" and puts the icon back after
// Explorer restarts; it is removed when this object goes. GUI thread.
class TrayIcon {
public:
    explicit TrayIcon(TrayHandlers handlers);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // True once the shell took the icon; false while no notification area exists (it is added when one appears).
    bool isShown() const { return m_shown; }
    HWND messageWindow() const { return m_window; }
    // A balloon (a notification on Windows 10 and later) from the icon, with the information sign; UTF-8 texts.
    void showBalloon(const std::string& title, const std::string& text);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void add();

    TrayHandlers m_handlers;
    HWND m_window = nullptr;
    HICON m_icon = nullptr;
    UINT m_taskbarCreated = 0;
    bool m_shown = false;
    TrayClicks m_clicks;
};

} // namespace app::win32
