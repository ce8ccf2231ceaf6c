// SPDX-License-Identifier: MIT
#pragma once

#include "window_description.h"

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace app::win32 {

// Text drawn onto its parent's surface, with no background of its own; reports left-button presses.
//
// A label with text paints, double-buffered, what its parent shows beneath it (asked with WM_PRINTCLIENT, over the
// parent's plain colour for a parent that does not answer) and its text over that, so that it can slide inside its
// parent without flicker. A label without text paints nothing and is WS_EX_TRANSPARENT, so the siblings beneath it
// (the badge under 透明标签5) show through while it still takes the presses made on it.
class TransparentLabel {
public:
    struct Style {
        HFONT font = nullptr;
        COLORREF text = 0;
        COLORREF parentColour = 0; // beneath the text when the parent paints nothing for WM_PRINTCLIENT
        Alignment alignment{};
        bool wordWrap = false;
        int lineHeight = 0; // above 0: every text line gets a row of exactly this many pixels, from the top down
    };

    // place: the label's rectangle in its parent's client area, as the layout gives it.
    static HWND create(HWND parent, const RECT& place, bool shown, std::string_view utf8Text, const Style& style);
    // The label of a window made by create(); nullptr for any other window.
    static TransparentLabel* from(HWND window);

    void setText(std::string_view utf8Text);
    std::string text() const;

    // The label's top inside its parent. The window itself stays where it was made, over the part of the label that
    // its parent shows, and the text is drawn that much higher or lower: a slide then repaints the label alone,
    // double-buffered, where moving the window would make its parent repaint beneath it at every step.
    int top() const;
    void setTop(int top);
    // The same for a thread other than the GUI thread: carried out on the GUI thread while the caller waits. False
    // when the label is gone or the GUI thread does not answer.
    static bool readTop(HWND label, int& top);
    static bool writeTop(HWND label, int top);

    std::function<void()> leftPressed;

private:
    TransparentLabel(HWND window, const RECT& place, const Style& style)
        : m_window(window), m_place(place), m_style(style)
    {
    }
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void paint(HDC target);
    void drawText(HDC dc);
    RECT textArea() const;
    void setSeeThrough(bool seeThrough);

    HWND m_window;
    RECT m_place; // the label's layout rectangle in its parent
    Style m_style;
    int m_shift = 0; // how far the label has moved down from its layout place
};

} // namespace app::win32
