// SPDX-License-Identifier: MIT
#include "combo_device_list_win32.h"

#include "sound_board.h"
#include "wide_text.h"

#include <commctrl.h>

#include <utility>

namespace app::win32 {

// onPointerEnter put the subclass on, and it is taken off here. The tooltip window is destroyed
// only if setMissingOutput ever made one.
ComboDeviceList::~ComboDeviceList()
{
    if (m_pointerEnter)
        RemoveWindowSubclass(m_list, watchPointer, 0);
    if (m_toolTip)
        DestroyWindow(m_toolTip);
}

void ComboDeviceList::insertItem(int index, const std::string& text, std::int32_t value)
{
    const std::wstring wide = widen(text);
    // An index of -1 appends. The reply is the actual position, or a negative error such as CB_ERR
    // or CB_ERRSPACE, and the value is stored only when the insert worked.
    const LRESULT at =
        SendMessageW(m_list, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(wide.c_str()));
    if (at >= 0)
        SendMessageW(m_list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(value));
}

void ComboDeviceList::removeItem(int index) { SendMessageW(m_list, CB_DELETESTRING, static_cast<WPARAM>(index), 0); }

int ComboDeviceList::count() const { return static_cast<int>(SendMessageW(m_list, CB_GETCOUNT, 0, 0)); }

// A selection the program makes sends no notification, so it is never taken for a pick.
void ComboDeviceList::setCurrentIndex(int index) { SendMessageW(m_list, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

int ComboDeviceList::currentIndex() const
{
    const LRESULT index = SendMessageW(m_list, CB_GETCURSEL, 0, 0);
    // With no selection the control answers CB_ERR, which is reported as -1.
    return index == CB_ERR ? -1 : static_cast<int>(index);
}

std::int32_t ComboDeviceList::itemValue(int index) const
{
    // For an index out of range the control answers CB_ERR, which arrives here as -1.
    return static_cast<std::int32_t>(SendMessageW(m_list, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

std::string ComboDeviceList::itemText(int index) const
{
    const LRESULT length = SendMessageW(m_list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0)
        return {};
    // One extra slot holds the terminating null. The copied count then trims the string to the
    // text itself, and a failed copy leaves it empty.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied =
        SendMessageW(m_list, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return narrow(text);
}

void ComboDeviceList::setMissingOutput(const std::string& name)
{
    std::string note;
    if (!name.empty()) {
        // The name replaces the first %1 of the pattern: with a pattern "A %1 B" and the name X,
        // the note reads "A X B". An empty name gives an empty note.
        const std::string_view pattern = kMissingOutputToolTip;
        const std::size_t at = pattern.find("%1");
        note.append(pattern.substr(0, at)).append(name).append(pattern.substr(at + 2));
    }
    m_toolTipText = widen(note);
    // While there is nothing to say and no tooltip yet, no window is made.
    if (!m_toolTip && note.empty())
        return;
    TTTOOLINFOW tool{};
    // The size of the second layout: the common controls of a program without a manifest refuse the third, whose
    // size sizeof gives, and version 6 takes either.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    // With TTF_IDISHWND, uId is the list's own handle. With TTF_SUBCLASS, the tooltip watches the
    // parent's mouse messages itself, so nothing has to relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(m_list);
    tool.uId = reinterpret_cast<UINT_PTR>(m_list);
    tool.lpszText = m_toolTipText.data();
    if (!m_toolTip) {
        m_toolTip =
            CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetParent(m_list), nullptr, nullptr, nullptr);
        // The first note goes in with the tool itself, so no update follows.
        SendMessageW(m_toolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        return;
    }
    SendMessageW(m_toolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    // An empty note deactivates the tooltip rather than destroying it, so a later missing output
    // reuses the same window.
    SendMessageW(m_toolTip, TTM_ACTIVATE, note.empty() ? FALSE : TRUE, 0);
}

void ComboDeviceList::onPointerEnter(std::function<void()> hook)
{
    // The subclass goes on once, with this as its reference data, and later calls only swap the
    // hook. The object must therefore stay at its address while the subclass is on.
    if (!m_pointerEnter)
        SetWindowSubclass(m_list, watchPointer, 0, reinterpret_cast<DWORD_PTR>(this));
    m_pointerEnter = std::move(hook);
}

LRESULT CALLBACK ComboDeviceList::watchPointer(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                               DWORD_PTR self)
{
    auto& that = *reinterpret_cast<ComboDeviceList*>(self);
    // m_pointerOn turns the stream of WM_MOUSEMOVE into one hook call per entry. TME_LEAVE asks
    // for the WM_MOUSELEAVE that clears the flag again, and the hook runs before the message
    // reaches the list.
    if (message == WM_MOUSEMOVE && !that.m_pointerOn) {
        that.m_pointerOn = true;
        TRACKMOUSEEVENT leave{sizeof(leave), TME_LEAVE, list, 0};
        TrackMouseEvent(&leave);
        that.m_pointerEnter();
    } else if (message == WM_MOUSELEAVE) {
        that.m_pointerOn = false;
    }
    // Every message, the watched ones included, still goes on to the list's own procedure.
    return DefSubclassProc(list, message, wParam, lParam);
}

} // namespace app::win32
