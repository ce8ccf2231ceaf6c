// SPDX-License-Identifier: MIT
#include "transparent_label_win32.h"

#include "wide_text.h"

#include <vector>

namespace app::win32 {

namespace {

constexpr const wchar_t* kClassName = L"QinglanTransparentLabel";
// Private messages that let another thread read or move the text's top; windowProc answers them on
// the GUI thread.
constexpr UINT kReadTop = WM_APP + 1;
constexpr UINT kWriteTop = WM_APP + 2;
// A GUI thread that answers nothing for this long is held up; the slide gives up rather than wait on.
constexpr UINT kGuiAnswerMs = 5000;

ATOM registerClass(WNDPROC procedure)
{
    // The static registers the class once per process; later calls return the same atom, which
    // from() compares against.
    static const ATOM atom = [procedure] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = procedure;
        c.hInstance = GetModuleHandleW(nullptr);
        c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        c.lpszClassName = kClassName;
        return RegisterClassExW(&c);
    }();
    return atom;
}

// Left and any other value give DT_LEFT.
UINT horizontalFormat(HorizontalAlignment alignment)
{
    switch (alignment) {
    case HorizontalAlignment::Centre:
        return DT_CENTER;
    case HorizontalAlignment::Right:
        return DT_RIGHT;
    case HorizontalAlignment::Left:
        break;
    }
    return DT_LEFT;
}

// DT_VCENTER and DT_BOTTOM act only together with DT_SINGLELINE, which is how drawText uses them.
UINT verticalFormat(VerticalAlignment alignment)
{
    switch (alignment) {
    case VerticalAlignment::Centre:
        return DT_VCENTER;
    case VerticalAlignment::Bottom:
        return DT_BOTTOM;
    case VerticalAlignment::Top:
        break;
    }
    return DT_TOP;
}

// The text's lines, split at "\r\n" or "\n".
std::vector<std::wstring> lines(const std::wstring& text)
{
    // Starts with one empty line, so empty text gives one empty line. For example, "a\r\nb\n"
    // gives {"a", "b", ""}; a lone '\r' is kept as a character.
    std::vector<std::wstring> result(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            continue;
        if (text[i] == L'\n')
            result.emplace_back();
        else
            result.back() += text[i];
    }
    return result;
}

std::wstring windowText(HWND window)
{
    // One extra character for the terminator; the resize keeps only what GetWindowTextW actually
    // copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool askGui(HWND label, UINT message, WPARAM wParam, DWORD_PTR& answer)
{
    // SMTO_ABORTIFHUNG returns at once for a hung thread; a timeout or failure returns false.
    return SendMessageTimeoutW(label, message, wParam, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kGuiAnswerMs, &answer) != 0;
}

} // namespace

HWND TransparentLabel::create(HWND parent, const RECT& place, bool shown, std::string_view utf8Text, const Style& style)
{
    registerClass(&TransparentLabel::windowProc);
    // The window covers only the part of the label that its parent shows.
    RECT parentArea{};
    GetClientRect(parent, &parentArea);
    RECT seen{};
    IntersectRect(&seen, &place, &parentArea);
    // The window is clipped to the parent's client area, while m_place keeps the label's full
    // rectangle for text layout.
    HWND window = CreateWindowExW(0, kClassName, widen(utf8Text).c_str(), WS_CHILD | (shown ? WS_VISIBLE : 0),
                                  seen.left, seen.top, seen.right - seen.left, seen.bottom - seen.top, parent, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return nullptr;
    // Owned by the window: windowProc deletes it at WM_NCDESTROY. Messages sent during creation
    // find no label and go to DefWindowProcW.
    auto* label = new TransparentLabel(window, place, style);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(label));
    // Empty text gets WS_EX_TRANSPARENT, and text removes it; paint draws nothing for empty text.
    label->setSeeThrough(utf8Text.empty());
    return window;
}

TransparentLabel* TransparentLabel::from(HWND window)
{
    // The class check keeps a foreign window's GWLP_USERDATA from being read as a label.
    if (!window || GetClassLongPtrW(window, GCW_ATOM) != registerClass(&TransparentLabel::windowProc))
        return nullptr;
    return reinterpret_cast<TransparentLabel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void TransparentLabel::setText(std::string_view utf8Text)
{
    SetWindowTextW(m_window, widen(utf8Text).c_str());
    setSeeThrough(utf8Text.empty());
    InvalidateRect(m_window, nullptr, FALSE);
}

std::string TransparentLabel::text() const { return narrow(windowText(m_window)); }

// The window never moves; only m_shift does. For example, with place.top 100, setTop(80) stores
// -20, and the text is drawn 20 pixels higher, clipped by the window.
int TransparentLabel::top() const { return m_place.top + m_shift; }

void TransparentLabel::setTop(int top)
{
    m_shift = top - m_place.top;
    InvalidateRect(m_window, nullptr, FALSE);
}

RECT TransparentLabel::textArea() const
{
    // The label's own rectangle in the window's coordinates, where its text is laid out.
    RECT window;
    // The window's rectangle is brought into the parent's coordinates, so that m_place can be
    // expressed relative to the window.
    GetWindowRect(m_window, &window);
    MapWindowPoints(nullptr, GetParent(m_window), reinterpret_cast<POINT*>(&window), 2);
    RECT area = m_place;
    // For example, a window at parent y 100 with place.top 100 and shift -20 gives area.top -20.
    OffsetRect(&area, -window.left, m_shift - window.top);
    return area;
}

void TransparentLabel::setSeeThrough(bool seeThrough)
{
    const LONG_PTR style = GetWindowLongPtrW(m_window, GWL_EXSTYLE);
    SetWindowLongPtrW(m_window, GWL_EXSTYLE, seeThrough ? style | WS_EX_TRANSPARENT : style & ~WS_EX_TRANSPARENT);
}

bool TransparentLabel::readTop(HWND label, int& top)
{
    DWORD_PTR answer = 0;
    if (!askGui(label, kReadTop, 0, answer))
        return false;
    // Going through LRESULT keeps the sign, so a negative top survives the trip.
    top = static_cast<int>(static_cast<LRESULT>(answer));
    return true;
}

bool TransparentLabel::writeTop(HWND label, int top)
{
    DWORD_PTR answer = 0;
    // Only a live label answers 1; DefWindowProcW answers these messages with 0.
    return askGui(label, kWriteTop, static_cast<WPARAM>(static_cast<LRESULT>(top)), answer) && answer == 1;
}

void TransparentLabel::drawText(HDC dc)
{
    const RECT area = textArea();
    const std::wstring text = windowText(m_window);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_style.text);
    HGDIOBJ oldFont = SelectObject(dc, m_style.font ? m_style.font : GetStockObject(DEFAULT_GUI_FONT));
    const UINT horizontal = horizontalFormat(m_style.alignment.horizontal) | DT_NOPREFIX;
    if (m_style.lineHeight > 0) {
        // One row per line, the text centred in it: the ticker shows exactly one row through its frame.
        int top = area.top;
        for (std::wstring& line : lines(text)) {
            RECT row{area.left, top, area.right, top + m_style.lineHeight};
            DrawTextW(dc, line.data(), static_cast<int>(line.size()), &row, horizontal | DT_SINGLELINE | DT_VCENTER);
            top += m_style.lineHeight;
        }
    } else {
        RECT box = area;
        std::wstring shown = text;
        const UINT layout =
            m_style.wordWrap ? DT_WORDBREAK : DT_SINGLELINE | verticalFormat(m_style.alignment.vertical);
        DrawTextW(dc, shown.data(), static_cast<int>(shown.size()), &box, horizontal | layout);
    }
    SelectObject(dc, oldFont);
}

void TransparentLabel::paint(HDC target)
{
    RECT client;
    GetClientRect(m_window, &client);
    // The client size is checked as well, because a zero-sized bitmap cannot be drawn into.
    if (GetWindowTextLengthW(m_window) == 0 || client.right <= 0 || client.bottom <= 0)
        return; // nothing of its own: whatever lies beneath shows
    // Drawn off screen, then copied in one BitBlt, so the parent's image and the text appear
    // together.
    HDC memory = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);

    // parentColour is what shows wherever the parent's WM_PRINTCLIENT draws nothing.
    HBRUSH brush = CreateSolidBrush(m_style.parentColour);
    FillRect(memory, &client, brush);
    DeleteObject(brush);
    // The parent's own drawing under this label, placed so that the parent's client origin lines up.
    HWND parent = GetParent(m_window);
    POINT origin{0, 0};
    MapWindowPoints(m_window, parent, &origin, 1);
    POINT oldOrigin;
    // For example, a label at (30, 40) in its parent gets viewport origin (-30, -40), so the
    // parent's pixel (30, 40) lands at (0, 0) in memory.
    SetViewportOrgEx(memory, -origin.x, -origin.y, &oldOrigin);
    SendMessageW(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    SetViewportOrgEx(memory, oldOrigin.x, oldOrigin.y, nullptr);

    drawText(memory);
    BitBlt(target, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

LRESULT CALLBACK TransparentLabel::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* label = reinterpret_cast<TransparentLabel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!label)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    // Nothing is erased; paint covers the whole client area, or leaves what lies beneath for empty
    // text.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        label->paint(dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // leftPressed is optional; the click is consumed either way.
        if (label->leftPressed)
            label->leftPressed();
        return 0;
    case kReadTop:
        return label->top();
    case kWriteTop:
        label->setTop(static_cast<int>(static_cast<LRESULT>(wParam)));
        return 1;
    case WM_NCDESTROY:
        // Cleared first, so any later message finds no label, before the object made in create is
        // deleted.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete label;
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace app::win32
