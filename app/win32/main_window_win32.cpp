// SPDX-License-Identifier: MIT
#include "main_window_win32.h"

#include "gui_thread_win32.h"
#include "styled_button_win32.h"
#include "visibility_win32.h"
#include "wide_text.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <cstring>

namespace app::win32 {

namespace {

constexpr const wchar_t* kWindowClass = L"QinglanSfxMainWindow";
constexpr const wchar_t* kFrameClass = L"QinglanSfxFrame";
constexpr const char* kTabControl = "选择夹1";
constexpr const char* kFrame = "外形框1";
constexpr const char* kStopButton = "超级按钮1";
constexpr const char* kToggleButton = "按钮91";
constexpr const char* kDeviceList = "组合框1";
constexpr const char* kSlider = "滑块条1";

bool named(const ControlDescription& d, const char* name) { return std::strcmp(d.name, name) == 0; }

UINT textFormat(const ControlDescription& d)
{
    UINT format = DT_NOPREFIX;
    format |= d.alignment.horizontal == HorizontalAlignment::Left     ? DT_LEFT
              : d.alignment.horizontal == HorizontalAlignment::Centre ? DT_CENTER
                                                                      : DT_RIGHT;
    if (d.wordWrap)
        return format | DT_WORDBREAK; // wrapped text runs from the top
    format |= DT_SINGLELINE;
    format |= d.alignment.vertical == VerticalAlignment::Top      ? DT_TOP
              : d.alignment.vertical == VerticalAlignment::Centre ? DT_VCENTER
                                                                  : DT_BOTTOM;
    return format;
}

// A label: opaque in its background colour (the window's 3-D face by default), its text as the description says.
void drawLabel(const DRAWITEMSTRUCT& item, const ControlDescription& d, HFONT font)
{
    RECT box = item.rcItem;
    HBRUSH fill = d.background ? CreateSolidBrush(colorRef(*d.background)) : GetSysColorBrush(COLOR_3DFACE);
    FillRect(item.hDC, &box, fill);
    if (d.background)
        DeleteObject(fill);
    if (!*d.text)
        return;
    HGDIOBJ oldFont = SelectObject(item.hDC, font);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, d.textColour ? colorRef(*d.textColour) : GetSysColor(COLOR_WINDOWTEXT));
    const std::wstring text = widen(d.text);
    DrawTextW(item.hDC, text.c_str(), -1, &box, textFormat(d));
    SelectObject(item.hDC, oldFont);
}

void paintFrame(HWND frame, HDC dc)
{
    const auto* d = reinterpret_cast<const ControlDescription*>(GetWindowLongPtrW(frame, GWLP_USERDATA));
    RECT box;
    GetClientRect(frame, &box);
    HBRUSH fill = CreateSolidBrush(colorRef(d->background.value_or(rgb(0, 224, 128))));
    FillRect(dc, &box, fill);
    DeleteObject(fill);
    HBRUSH outline = CreateSolidBrush(colorRef(d->textColour.value_or(rgb(255, 255, 255))));
    FrameRect(dc, &box, outline);
    DeleteObject(outline);
}

// The frame 外形框1: filled, outlined by one pixel, and the parent that clips the labels in it.
LRESULT CALLBACK frameProcedure(HWND frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == WM_ERASEBKGND) {
        return 1; // WM_PAINT fills it all
    } else if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(frame, &paint);
        paintFrame(frame, dc);
        EndPaint(frame, &paint);
        return 0;
    } else if (message == WM_PRINTCLIENT) {
        // A transparent label in the frame paints the frame beneath its text this way.
        paintFrame(frame, reinterpret_cast<HDC>(wParam));
        return 0;
    }
    return DefWindowProcW(frame, message, wParam, lParam);
}

} // namespace

MainWindow::MainWindow(WindowEvents events) : m_events(std::move(events)) {}

MainWindow::~MainWindow()
{
    if (m_window)
        DestroyWindow(m_window);
    if (m_listBrush)
        DeleteObject(m_listBrush);
}

bool MainWindow::create(HINSTANCE instance)
{
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &MainWindow::windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    // The program file's own icon (its resource 1), or Windows' default when the file has none.
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (!windowClass.hIcon)
        windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hIconSm = windowClass.hIcon;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;

    WNDCLASSEXW frameClass{};
    frameClass.cbSize = sizeof(frameClass);
    frameClass.lpfnWndProc = frameProcedure;
    frameClass.hInstance = instance;
    frameClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frameClass.lpszClassName = kFrameClass;
    if (!RegisterClassExW(&frameClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;

    // A fixed border, a caption with the system menu and minimize: the user can neither resize nor maximize it.
    constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    RECT outer{0, 0, kClientSize.width, kClientSize.height};
    AdjustWindowRectEx(&outer, kStyle, FALSE, 0);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    m_window = CreateWindowExW(0, kWindowClass, widen(kWindowTitle).c_str(), kStyle, left, top, width, height, nullptr,
                               nullptr, instance, this);
    return m_window != nullptr;
}

void MainWindow::show()
{
    ShowWindow(m_window, SW_SHOW);
    UpdateWindow(m_window);
}

HWND MainWindow::control(const std::string& name) const
{
    const auto found = m_controls.find(name);
    return found == m_controls.end() ? nullptr : found->second;
}

void MainWindow::selectPage(int page)
{
    m_page = page;
    if (HWND tabs = control(kTabControl))
        SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(page - 1), 0);
    // Hide the old page's controls first, then show the new page's: no moment with two pages on top of each other.
    for (const auto& [hwnd, d] : m_pageControls)
        if (d->page != page)
            ShowWindow(hwnd, SW_HIDE);
    for (const auto& [hwnd, d] : m_pageControls)
        if (d->page == page && d->shown)
            ShowWindow(hwnd, SW_SHOWNA);
}

void MainWindow::buildControls(const ControlMaker& makeOther)
{
    // Children are stacked in the order they are made, the first on top: the description's order is its stacking
    // order, and the tab control comes after every control placed on it.
    for (const ControlDescription& d : windowDescription()) {
        HWND hwnd = createControl(d, makeOther);
        if (!hwnd)
            continue;
        m_controls[d.name] = hwnd;
        m_descriptions[hwnd] = &d;
        if (d.page > 0)
            m_pageControls.emplace_back(hwnd, &d);
    }
    // The page controls come after the tab control in the description, yet lie above it.
    if (HWND tabs = control(kTabControl))
        SetWindowPos(tabs, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    selectPage(1);
}

HWND MainWindow::createControl(const ControlDescription& d, const ControlMaker& makeOther)
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_window, GWLP_HINSTANCE));
    // Page controls are the window's children too, placed by the tab control's corner: in the description's
    // coordinates the window's corner lies at minus the tab control's place.
    ControlParent parentPlace{m_window, {}};
    if (std::strcmp(d.parent, kTabControl) == 0) {
        const ControlDescription* tabs = findControlDescription(kTabControl);
        parentPlace.origin = {-tabs->geometry.x, -tabs->geometry.y};
    } else if (*d.parent) {
        parentPlace.window = control(d.parent);
        if (!parentPlace.window)
            return nullptr;
    }
    if (d.kind == ControlKind::PictureBox || d.kind == ControlKind::TransparentLabel)
        return makeOther ? makeOther(d, parentPlace) : nullptr;
    HWND parent = parentPlace.window;
    Rect place = d.geometry;
    place.x -= parentPlace.origin.x;
    place.y -= parentPlace.origin.y;
    const bool visible = d.shown && (d.page == 0 || d.page == 1);
    const DWORD common = WS_CHILD | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0);
    HFONT font = m_fonts.font(d.font);
    const std::wstring text = widen(d.text);

    HWND hwnd = nullptr;
    auto make = [&](const wchar_t* windowClass, DWORD style, const wchar_t* caption, int height, void* param) {
        return CreateWindowExW(0, windowClass, caption, common | style, place.x, place.y, place.width, height, parent,
                               nullptr, instance, param);
    };
    switch (d.kind) {
    case ControlKind::PushButton:
        hwnd = make(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, text.c_str(), place.height, nullptr);
        break;
    case ControlKind::StyledButton:
        hwnd = make(L"BUTTON", BS_OWNERDRAW | WS_TABSTOP, text.c_str(), place.height, nullptr);
        if (hwnd)
            trackPointer(hwnd);
        break;
    case ControlKind::Label:
        hwnd = make(L"STATIC", SS_OWNERDRAW, text.c_str(), place.height, nullptr);
        break;
    case ControlKind::DropDownList:
        // The height of a combo box is that of its dropped list: the field, then at least 160 pixels of items.
        hwnd = make(L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, nullptr,
                    place.height + kDroppedListMinHeight, nullptr);
        if (hwnd && d.background)
            m_listBrush = CreateSolidBrush(colorRef(*d.background));
        // With common controls 6 a drop-down list draws its closed field from the visual style, like a button, and
        // takes no colours from its parent: without a style of its own it keeps the layout's blue text on white.
        if (hwnd)
            SetWindowTheme(hwnd, L"", L"");
        break;
    case ControlKind::Slider:
        hwnd = make(TRACKBAR_CLASSW, TBS_HORZ | TBS_TOP | TBS_AUTOTICKS | WS_TABSTOP, nullptr, place.height, nullptr);
        if (hwnd) {
            SendMessageW(hwnd, TBM_SETRANGE, FALSE, MAKELPARAM(kSliderMinimum, kSliderMaximum));
            SendMessageW(hwnd, TBM_SETTICFREQ, 1, 0);
            SendMessageW(hwnd, TBM_SETLINESIZE, 0, 1);
            SendMessageW(hwnd, TBM_SETPAGESIZE, 0, 5);
            SendMessageW(hwnd, TBM_SETPOS, TRUE, kSliderMinimum);
        }
        break;
    case ControlKind::Frame:
        hwnd = make(kFrameClass, WS_CLIPCHILDREN, nullptr, place.height, const_cast<ControlDescription*>(&d));
        break;
    case ControlKind::TabControl:
        hwnd = make(WC_TABCONTROLW, TCS_TABS | TCS_SINGLELINE, nullptr, place.height, nullptr);
        if (hwnd) {
            SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            int index = 0;
            for (const PageDescription& page : tabPages()) {
                std::wstring caption = widen(page.caption);
                TCITEMW item{};
                item.mask = TCIF_TEXT;
                item.pszText = caption.data();
                SendMessageW(hwnd, TCM_INSERTITEMW, static_cast<WPARAM>(index++), reinterpret_cast<LPARAM>(&item));
            }
        }
        return hwnd;
    case ControlKind::PictureBox:
    case ControlKind::TransparentLabel:
    case ControlKind::Timer: // the decorations' clock
        return nullptr;
    }
    if (hwnd)
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (hwnd && d.kind == ControlKind::DropDownList)
        SendMessageW(hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), place.height - 6); // the closed field's height
    return hwnd;
}

const ControlDescription* MainWindow::descriptionOf(HWND control) const
{
    const auto found = m_descriptions.find(control);
    return found == m_descriptions.end() ? nullptr : found->second;
}

void MainWindow::onCommand(HWND control, int notification)
{
    const ControlDescription* d = descriptionOf(control);
    if (!d)
        return;
    if (d->kind == ControlKind::DropDownList) {
        // The user's confirmed pick, also of the item already selected; the program's own selections send none.
        if (notification == CBN_SELENDOK && m_events.outputPicked)
            m_events.outputPicked();
        if (notification == CBN_DROPDOWN && m_events.outputListOpening)
            m_events.outputListOpening();
        return;
    }
    if (notification != BN_CLICKED)
        return;
    if (d->clipId > 0) {
        if (m_events.soundButton)
            m_events.soundButton(d->clipId);
    } else if (named(*d, kStopButton)) {
        if (m_events.stop)
            m_events.stop();
    } else if (named(*d, kToggleButton)) {
        if (m_events.toggleVisible)
            m_events.toggleVisible();
    } else if (d->kind == ControlKind::StyledButton) {
        if (m_events.webLinks) // 超级按钮2 and 超级按钮3
            m_events.webLinks();
    }
}

bool MainWindow::drawItem(const DRAWITEMSTRUCT& item)
{
    const ControlDescription* d = descriptionOf(item.hwndItem);
    if (!d)
        return false;
    if (d->kind == ControlKind::Label)
        drawLabel(item, *d, m_fonts.font(d->font));
    else if (d->kind == ControlKind::StyledButton)
        drawStyledButton(item, *d, m_fonts.font(d->font));
    else
        return false;
    return true;
}

LRESULT CALLBACK MainWindow::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND window = m_window;
    switch (message) {
    case WM_COMMAND:
        if (lParam)
            onCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->hwndFrom == control(kTabControl) && header->code == TCN_SELCHANGE)
            selectPage(static_cast<int>(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)) + 1);
        return 0;
    }
    case WM_HSCROLL:
        // Every scroll notification is the user's (steps, drags, the wheel, the release of the thumb): the program's
        // own TBM_SETPOS sends none.
        if (reinterpret_cast<HWND>(lParam) == control(kSlider) && m_events.slider)
            m_events.slider(static_cast<int>(SendMessageW(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0)));
        return 0;
    case WM_DRAWITEM:
        if (drawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)))
            return TRUE;
        break;
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        // The output list: blue text on white, in its field and in its dropped list.
        HWND list = control(kDeviceList);
        HWND source = reinterpret_cast<HWND>(lParam);
        const ControlDescription* d = descriptionOf(list);
        if (list && m_listBrush && d &&
            (source == list || GetParent(source) == list || message == WM_CTLCOLORLISTBOX)) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, colorRef(d->textColour.value_or(rgb(0, 0, 0))));
            SetBkColor(dc, colorRef(*d->background));
            return reinterpret_cast<LRESULT>(m_listBrush);
        }
        break;
    }
    case WM_CONTEXTMENU: {
        // A control passes its right click up as this, naming itself in wParam.
        const ControlDescription* d = descriptionOf(reinterpret_cast<HWND>(wParam));
        if (!d || d->clipId == 0 || !m_events.soundButtonMenu)
            break;
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (lParam == -1) { // from the keyboard (Shift+F10, the menu key): at the button's middle
            RECT box;
            GetWindowRect(reinterpret_cast<HWND>(wParam), &box);
            at = {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        }
        m_events.soundButtonMenu(d->clipId, at);
        return 0;
    }
    case kRunOnWindowThread:
        runPosted(lParam);
        return 0;
    case WM_MOUSEMOVE:
        // Only the bare surface: a control under the pointer takes the move itself.
        if (m_events.surfaceMouseMoved)
            m_events.surfaceMouseMoved();
        return 0;
    case kToggleVisibleMessage:
        toggleWindowNow(m_window);
        return 0;
    case WM_CLOSE:
        if (m_events.closing)
            m_events.closing();
        DestroyWindow(m_window);
        return 0;
    case WM_DESTROY:
        if (m_events.destroyed)
            m_events.destroyed();
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        m_window = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace app::win32
