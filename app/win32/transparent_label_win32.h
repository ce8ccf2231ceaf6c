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

    static HWND create(HWND parent, const RECT& place, bool shown, std::string_view utf8Text, const Style& style);
    // The label of a window made by create(); nullptr for any other window.
    static TransparentLabel* from(HWND window);

    void setText(std::string_view utf8Text);
    std::string text() const;

    // The label's top inside its parent, for a thread other than the GUI thread: carried out on the GUI thread while
    // the caller waits. False when the label is gone or the GUI thread does not answer.
    static bool readTop(HWND label, int& top);
    static bool writeTop(HWND label, int top);

    std::function<void()> leftPressed;

private:
    TransparentLabel(HWND window, const Style& style) : m_window(window), m_style(style) {}
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void paint(HDC target);
    void drawText(HDC dc, const RECT& client);
    void setSeeThrough(bool seeThrough);

    HWND m_window;
    Style m_style;
};

} // namespace app::win32
