// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace app::win32 {

// What the notification area reports on the icon, numbered as the window's tray handler has them.
enum class TrayEvent {
    Click = 1,       // left button released
    DoubleClick = 2, // left button double-clicked
    ContextMenu = 3, // right button released, or the keyboard's context-menu request
};

struct TrayHandlers {
    // Every event the icon reports; the board toggles its window whatever the kind.
    std::function<void(TrayEvent)> activated;
    // When set, a context-menu request goes here instead of to `activated`, with the pointer's screen position.
    // A menu shown from here should use messageWindow() as its owner (and make it the foreground window first).
    std::function<void(POINT)> contextMenu;
};

// The program's icon in the notification area (Shell_NotifyIconW): the embedded tray icon, the tooltip
// "青岚音效大师，按F10键打开/关闭". It lives on a hidden window of its own, which also hears the shell's
// "TaskbarCreated" and puts the icon back after Explorer restarts; it is removed when this object goes. GUI thread.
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
};

} // namespace app::win32
