// SPDX-License-Identifier: MIT
#pragma once

#include "decorations_win32.h"
#include "fonts_win32.h"
#include "window_description.h"

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace app::win32 {

// Posted to the window to hide or show it on its own thread (F10 runs on a thread of its own).
inline constexpr UINT kToggleVisibleMessage = WM_APP + 1;

// What the window's controls do. Start-up fills these in; the window only turns its messages into these calls, on
// the GUI thread.
struct WindowEvents {
    std::function<void(int clipId)> soundButton; // 按钮1 to 按钮90
    // A sound button's context menu asked for (a right click, Shift+F10), to open at that point of the screen.
    std::function<void(int clipId, POINT screen)> soundButtonMenu;
    std::function<void()> stop;               // 超级按钮1
    std::function<void(int position)> slider; // 滑块条1, a position the user made
    std::function<void()> outputPicked;       // 组合框1, the user's confirmed pick
    std::function<void()> outputListOpening;  // 组合框1 about to drop down
    std::function<void()> webLinks;           // 超级按钮2, 超级按钮3
    std::function<void()> surfaceMouseMoved;  // the pointer over the window's bare surface
    std::function<void()> toggleVisible;      // 按钮91, F10 and the tray icon
    std::function<void()> closing;            // the close request, never refused
    std::function<void()> destroyed;          // the window is going: its tray icon goes with it
};

// Makes a control of a kind the window does not make itself (picture boxes, transparent labels: the decorations').
// Called in the description's order, so stacking follows it; returns the control's window or nullptr.
using ControlMaker = std::function<HWND(const ControlDescription& control, const ControlParent& parent)>;

// The program's one window, built from the window description: the window's own controls, the tab control with its
// pages, the sound buttons, the slider, the stop button, the output list, labels and the frame. Behaviour comes in
// through WindowEvents.
class MainWindow {
public:
    explicit MainWindow(WindowEvents events);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the window, centred on the screen, not shown yet. False when Windows refuses the class or the window.
    bool create(HINSTANCE instance);
    // Creates every control of the description, those of other kinds through makeOther, with page 1 selected.
    void buildControls(const ControlMaker& makeOther);
    void show();
    HWND handle() const { return m_window; }
    // A control by its name in the description ("按钮1", "组合框1", "图片框12"); nullptr when there is none.
    HWND control(const std::string& name) const;
    // The selected page, 1 to 5; selecting one shows its controls and hides the others'.
    int page() const { return m_page; }
    void selectPage(int page);
    FontCache& fonts() { return m_fonts; }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    HWND createControl(const ControlDescription& d, const ControlMaker& makeOther);
    void onCommand(HWND control, int notification);
    bool drawItem(const DRAWITEMSTRUCT& item);
    const ControlDescription* descriptionOf(HWND control) const;

    WindowEvents m_events;
    HWND m_window = nullptr;
    int m_page = 1;
    FontCache m_fonts;
    HBRUSH m_listBrush = nullptr; // the output list's white
    std::map<std::string, HWND> m_controls;
    std::map<HWND, const ControlDescription*> m_descriptions;
    std::vector<std::pair<HWND, const ControlDescription*>> m_pageControls;
};

} // namespace app::win32
