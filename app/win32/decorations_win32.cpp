// SPDX-License-Identifier: MIT
#include "decorations_win32.h"

#include "asset_store.h"
#include "bounce.h"
#include "clock_tick.h"
#include "contact_info.h"
#include "fonts_win32.h"
#include "gdi_values.h"
#include "links_win32.h"
#include "picture_box_win32.h"
#include "slideshow.h"
#include "transparent_label_win32.h"
#include "zoom.h"

#include <objbase.h>

#include <array>
#include <optional>
#include <system_error>
#include <thread>

namespace app::win32 {

namespace {

constexpr const wchar_t* kClockClass = L"QinglanDecorationsClock";
constexpr UINT_PTR kClockTimer = 1;

// Returns the background of the control that d names as its parent. It returns nothing when that
// name is empty or no description carries it.
std::optional<Rgb> parentColour(const ControlDescription& d)
{
    if (*d.parent)
        if (const ControlDescription* parent = findControlDescription(d.parent))
            return parent->background;
    return std::nullopt;
}

// Adapts a picture-box handle to the slideshow logic. A null handle, or one that is no longer a
// PictureBox, reads as an empty picture and ignores setPicture.
class SlideshowPictureBox : public decor::SlideshowBox {
public:
    explicit SlideshowPictureBox(HWND box) : m_box(box) {}
    std::vector<unsigned char> picture() const override
    {
        const PictureBox* box = PictureBox::from(m_box);
        return box ? box->picture() : std::vector<unsigned char>{};
    }
    void setPicture(const assets::EmbeddedBlob* blob) override
    {
        if (PictureBox* box = PictureBox::from(m_box))
            box->setPicture(blob);
    }

private:
    HWND m_box;
};

// The contact label's top as the bounce thread reaches it: through the GUI thread, refused once the label is gone.
class LabelTopThroughGui : public decor::LabelTop {
public:
    explicit LabelTopThroughGui(HWND label) : m_label(label) {}
    bool readTop(int& top) override { return TransparentLabel::readTop(m_label, top); }
    bool writeTop(int top) override { return TransparentLabel::writeTop(m_label, top); }

private:
    HWND m_label;
};

// The same on the GUI thread itself, for a slide made at once.
class LabelTopHere : public decor::LabelTop {
public:
    // Holds a reference to the label, so it lives only inside the tick that made it.
    explicit LabelTopHere(TransparentLabel& label) : m_label(label) {}
    bool readTop(int& top) override
    {
        top = m_label.top();
        return true;
    }
    bool writeTop(int top) override
    {
        m_label.setTop(top);
        return true;
    }

private:
    TransparentLabel& m_label;
};

} // namespace

// Holds the decorations' shared data: every made control by name, the clock window and the bounce
// state. It is also the ZoomBoxes that the zoom logic moves. Its address sits in the clock
// window's user data, which is how timer ticks reach it.
struct Decorations::State final : decor::ZoomBoxes {
    struct Made {
        std::string name;
        HWND window;
        Point origin; // the parent's top-left corner in the description's coordinates
    };

    HWND mainWindow;
    FontCache& fonts;
    AddressOpener& opener;
    std::vector<Made> controls;
    HWND clock = nullptr;
    std::shared_ptr<decor::BounceState> bounce = std::make_shared<decor::BounceState>();
    // Records whether CoInitializeEx succeeded, so the destructor calls CoUninitialize only to
    // balance a success.
    bool comStarted = false;

    State(HWND window, FontCache& f, AddressOpener& o) : mainWindow(window), fonts(f), opener(o) {}

    // A linear search by name that returns the first match.
    const Made* find(std::string_view name) const
    {
        for (const Made& made : controls)
            if (made.name == name)
                return &made;
        return nullptr;
    }
    HWND handle(std::string_view name) const
    {
        const Made* made = find(name);
        // A control whose window has been destroyed since reads as null, so callers never act on a
        // dead handle.
        return made && IsWindow(made->window) ? made->window : nullptr;
    }

    void openMessengerLink()
    {
        // The hidden label's text is the link: read at the press.
        if (const TransparentLabel* link = TransparentLabel::from(handle("透明标签4")))
            opener.openAddress(link->text());
    }

    // Looks every control up again on each tick, so a label or box that is gone is simply left
    // out. The label is offered two ways: through the GUI thread for the bounce thread, and
    // directly for a slide made at once.
    void tick()
    {
        HWND label = handle("透明标签3");
        TransparentLabel* here = label ? TransparentLabel::from(label) : nullptr;
        std::optional<LabelTopHere> topHere;
        if (here)
            topHere.emplace(*here);
        decor::TickLabel tickLabel;
        if (label)
            tickLabel.fromThread = [label] { return std::unique_ptr<decor::LabelTop>(new LabelTopThroughGui(label)); };
        tickLabel.here = topHere ? &*topHere : nullptr;
        std::array boxes{SlideshowPictureBox(handle("图片框4")), SlideshowPictureBox(handle("图片框5")),
                         SlideshowPictureBox(handle("图片框6"))};
        // The tick is told the window is shown only when it is visible and not minimised.
        decor::clockTick(bounce, IsWindowVisible(mainWindow) && !IsIconic(mainWindow), tickLabel,
                         {&boxes[0], &boxes[1], &boxes[2]}, assets::slideshowPicture);
    }

    // The zoom boxes in tab-control coordinates, the ones the zoom geometry is given in.
    HWND zoomWindow(decor::ZoomBox box, Point& origin) const
    {
        // The box's enum value indexes its name in kZoomBoxNames.
        const Made* made = find(decor::kZoomBoxNames[static_cast<std::size_t>(box)]);
        if (!made || !IsWindow(made->window))
            return nullptr;
        origin = made->origin;
        return made->window;
    }
    template <class Edit> void edit(decor::ZoomBox box, Edit change)
    {
        Point origin;
        HWND window = zoomWindow(box, origin);
        if (!window)
            return;
        RECT place;
        GetWindowRect(window, &place);
        MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&place), 2);
        // GetWindowRect gives screen coordinates, which are mapped into the parent's client area,
        // and adding origin gives description coordinates. For example, a box at (10,20) in a
        // parent with origin (100,50) gives r at (110,70). If change sets r.x to 130, SetWindowPos
        // puts the box back at 30 in its parent.
        Rect r{place.left + origin.x, place.top + origin.y, place.right - place.left, place.bottom - place.top};
        change(r);
        // SWP_NOZORDER leaves the stacking alone, since only bringToTop changes it.
        SetWindowPos(window, nullptr, r.x - origin.x, r.y - origin.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void setLeft(decor::ZoomBox box, int left) override
    {
        edit(box, [left](Rect& r) { r.x = left; });
    }
    void setTop(decor::ZoomBox box, int top) override
    {
        edit(box, [top](Rect& r) { r.y = top; });
    }
    void setWidth(decor::ZoomBox box, int width) override
    {
        edit(box, [width](Rect& r) { r.width = width; });
    }
    void setHeight(decor::ZoomBox box, int height) override
    {
        edit(box, [height](Rect& r) { r.height = height; });
    }
    void bringToTop(decor::ZoomBox box) override
    {
        Point origin;
        if (HWND window = zoomWindow(box, origin))
            SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

    // Each tick reaches the State through the window's user data. A WM_TIMER that arrives while
    // that is still null does nothing.
    static LRESULT CALLBACK clockProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_TIMER && wParam == kClockTimer) {
            if (auto* state = reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
                state->tick();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

Decorations::Decorations(HWND mainWindow, FontCache& fonts, AddressOpener& opener)
    : m_state(std::make_unique<State>(mainWindow, fonts, opener))
{
    // WIC and the shell want COM on the GUI thread; an apartment made before is joined (and released as many times).
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // Success includes S_FALSE for an apartment already on this thread, which is still balanced. A
    // different threading mode fails, and then nothing is balanced.
    m_state->comStarted = SUCCEEDED(com);

    // The function-local static registers the class once per process, however many Decorations are
    // made. A failed registration is not tried again.
    static const ATOM clockClass = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = &State::clockProc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = kClockClass;
        return RegisterClassExW(&c);
    }();
    (void)clockClass;
    // 时钟1 has no window of its own in the layout: a message-only window carries its timer.
    m_state->clock =
        CreateWindowExW(0, kClockClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The state lives on the heap behind m_state, so the pointer stored here stays valid while the
    // Decorations owns it.
    SetWindowLongPtrW(m_state->clock, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m_state.get()));
}

// The timer and clock window go first, so no tick can run against a state being torn down. Only
// made windows that are still alive and still a picture box or a transparent label are destroyed.
// Their handlers capture the state, which is freed only after this body ends.
Decorations::~Decorations()
{
    if (m_state->clock) {
        KillTimer(m_state->clock, kClockTimer);
        DestroyWindow(m_state->clock);
    }
    for (const State::Made& made : m_state->controls)
        if (IsWindow(made.window) && (PictureBox::from(made.window) || TransparentLabel::from(made.window)))
            DestroyWindow(made.window);
    if (m_state->comStarted)
        CoUninitialize();
}

// Places d relative to its parent by taking the parent's origin off the description coordinates.
// For example, geometry (120,80,64,48) with origin (100,50) gives the rectangle (20,30)-(84,78).
// It returns null for any other kind or for a failed create, and only controls actually made are
// recorded.
HWND Decorations::addControl(const ControlDescription& d, const ControlParent& parent)
{
    const RECT place{d.geometry.x - parent.origin.x, d.geometry.y - parent.origin.y,
                     d.geometry.x - parent.origin.x + d.geometry.width,
                     d.geometry.y - parent.origin.y + d.geometry.height};
    State& state = *m_state;
    HWND window = nullptr;
    if (d.kind == ControlKind::PictureBox) {
        window = PictureBox::create(parent.window, place, d.background, d.shown);
        PictureBox* box = PictureBox::from(window);
        if (!box)
            return nullptr;
        if (d.ownPicture)
            box->setPicture(assets::windowPicture(d.name));
        // A box named like one of the zoom boxes zooms that box whenever the pointer moves over
        // it.
        for (std::size_t i = 0; i < decor::kZoomBoxNames.size(); ++i)
            if (std::string_view(d.name) == decor::kZoomBoxNames[i])
                box->mouseMoved = [&state, zoom = decor::kZoomBoxes[i]] { decor::zoomPicture(state, zoom); };
        if (std::string_view(d.name) == "图片框8")
            box->leftPressed = [&state] { state.openMessengerLink(); };
    } else if (d.kind == ControlKind::TransparentLabel) {
        TransparentLabel::Style style;
        style.font = state.fonts.font(d.font);
        // Text with no colour of its own is black.
        style.text = colorRef(d.textColour.value_or(rgb(0, 0, 0)));
        const std::optional<Rgb> beneath = parentColour(d);
        // With no parent colour, the label blends with the system's 3-D face colour.
        style.parentColour = beneath ? colorRef(*beneath) : GetSysColor(COLOR_3DFACE);
        style.alignment = d.alignment;
        style.wordWrap = d.wordWrap;
        style.lineHeight = d.lineHeight;
        window = TransparentLabel::create(parent.window, place, d.shown, d.text, style);
        TransparentLabel* label = TransparentLabel::from(window);
        if (!label)
            return nullptr;
        if (std::string_view(d.name) == "透明标签5")
            label->leftPressed = [&state] { state.openMessengerLink(); };
    } else {
        return nullptr;
    }
    // Keeping the parent's origin lets the zoom edits convert between description and parent
    // coordinates.
    state.controls.push_back({d.name, window, parent.origin});
    return window;
}

// Makes only picture boxes and transparent labels, in description order. parentOf supplies each
// one's host window and origin.
void Decorations::addControls(const std::function<ControlParent(const ControlDescription&)>& parentOf)
{
    for (const ControlDescription& d : windowDescription())
        if (d.kind == ControlKind::PictureBox || d.kind == ControlKind::TransparentLabel)
            addControl(d, parentOf(d));
}

HWND Decorations::control(std::string_view name) const { return m_state->handle(name); }

// Each of the three slideshow boxes starts on the first picture of its own sequence, number i.
void Decorations::showFirstSlides()
{
    const std::array<const char*, 3> boxes{"图片框4", "图片框5", "图片框6"};
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (PictureBox* box = PictureBox::from(control(boxes[i])))
            box->setPicture(assets::slideshowPicture(decor::kSlideshowSequences[i].front()));
    // The pictures of pages not shown yet are decoded now, off the GUI thread, those out of sight first; the ones in
    // sight are painted (and so decoded) by the GUI thread meanwhile.
    std::vector<HWND> ahead;
    // The out-of-sight pass runs first, so those pictures lead the list handed to decodeAhead.
    for (const bool inSight : {false, true})
        for (const State::Made& made : m_state->controls)
            if (PictureBox::from(made.window) && (IsWindowVisible(made.window) != FALSE) == inSight)
                ahead.push_back(made.window);
    PictureBox::decodeAhead(ahead);
}

void Decorations::setLabelText(std::string_view name, std::string_view utf8Text)
{
    if (TransparentLabel* label = TransparentLabel::from(control(name)))
        label->setText(utf8Text);
}

// A zero or negative period stops the clock. A positive one starts it, or replaces the running
// period, because SetTimer reuses the same id.
void Decorations::setClockPeriod(std::chrono::milliseconds period)
{
    if (!m_state->clock)
        return;
    if (period.count() <= 0)
        KillTimer(m_state->clock, kClockTimer);
    else
        SetTimer(m_state->clock, kClockTimer, static_cast<UINT>(period.count()), nullptr);
}

// Hands over the state as ZoomBoxes, so the reset moves the boxes through the same edits the zoom
// uses.
void Decorations::surfaceMouseMoved() { decor::resetZoom12(*m_state); }

// Returns an empty picture when name is not a live picture box.
std::vector<unsigned char> Decorations::picture(std::string_view name) const
{
    const PictureBox* box = PictureBox::from(control(name));
    return box ? box->picture() : std::vector<unsigned char>{};
}

} // namespace app::win32
