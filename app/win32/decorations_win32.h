// SPDX-License-Identifier: MIT
#pragma once

#include "window_description.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace app {
class AddressOpener;
}

namespace app::win32 {

class FontCache;

// Where the front end puts a control: the window that becomes its parent, and where that window's top-left corner
// lies in the coordinates the description gives the control. The places of the controls on the pages of 选择夹1 are
// relative to the tab control: a page window at (0, 27) inside the tab control has origin {0, 27}, the tab control
// itself as parent has {0, 0}. The controls of 外形框1 have the frame as parent, origin {0, 0}.
struct ControlParent {
    HWND window = nullptr;
    Point origin{};
};

// The window's picture boxes and transparent labels, and what moves them: the page-4 slideshow and the contact
// ticker on 时钟1, the page-5 hover zoom, the animated badge, and the messenger link pressed on 透明标签5 or 图片框8
// (it opens the text of the hidden 透明标签4). Pictures are decoded with WIC and stretched to their box, drawn
// double-buffered. GUI thread only, except that the ticker slides on a thread of its own that reaches its label
// through the GUI thread.
//
// A transparent label paints its parent beneath its text: it asks the parent with WM_PRINTCLIENT (answer it in the
// frame 外形框1 by painting into the DC given), and otherwise fills with the parent's colour in the description
// (the window's own 3-D face colour for the window). Picture boxes are made WS_CLIPSIBLINGS; give the controls they
// can grow over (超级按钮2) WS_CLIPSIBLINGS too.
class Decorations {
public:
    // The main window's visibility decides whether a tick slides the ticker in view or settles it at once. The fonts
    // and the opener must outlive this object.
    Decorations(HWND mainWindow, FontCache& fonts, AddressOpener& opener);
    // Stops 时钟1 and the animations, and destroys the controls made here that still exist.
    ~Decorations();
    Decorations(const Decorations&) = delete;
    Decorations& operator=(const Decorations&) = delete;

    // Makes the control of `d` when it is a picture box or a transparent label, shown as the description says; any
    // other kind gives nullptr. Call it in the description's order among the front end's own controls: a new child
    // window lies below its earlier siblings, which is the description's stacking order. A box that carries its own
    // picture shows it at once.
    HWND addControl(const ControlDescription& d, const ControlParent& parent);
    // addControl for every picture box and transparent label of the description, for a host that makes nothing else.
    void addControls(const std::function<ControlParent(const ControlDescription&)>& parentOf);

    // A control made here, by name; nullptr for any other.
    HWND control(std::string_view name) const;

    // Start-up: 图片框4, 图片框5 and 图片框6 show the first pictures of their cycles; the pictures of the pages not
    // shown are decoded ahead on a thread of their own, so that opening a page shows them at once.
    void showFirstSlides();
    // A transparent label's text, UTF-8 (start-up gives 透明标签3 app::contactText()).
    void setLabelText(std::string_view name, std::string_view utf8Text);
    // 时钟1: each period slides the contact ticker, then moves the slideshow on. 0 or less stops it.
    void setClockPeriod(std::chrono::milliseconds period);

    // Forward the main window's WM_MOUSEMOVE (the pointer over its bare surface): 图片框12 goes back to its layout.
    void surfaceMouseMoved();

    // The bytes last given to a picture box, in blob layout (int32 1, int32 length, payload); empty for none.
    std::vector<unsigned char> picture(std::string_view name) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace app::win32
