// SPDX-License-Identifier: MIT
#include "tray_menu_win32.h"

#include "wide_text.h"

namespace app::win32 {

void showTrayMenu(HWND owner, POINT at, const std::vector<BoardMenuEntry>& entries)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    // Command ids are the entries' positions plus one: TrackPopupMenuEx answers 0 for a menu closed without a pick.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::wstring text = widen(entries[i].text);
        AppendMenuW(menu, MF_STRING | (entries[i].run ? 0 : MF_GRAYED), i + 1, text.c_str());
    }
    SetForegroundWindow(owner);
    const UINT alignment = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    const int chosen = static_cast<int>(
        TrackPopupMenuEx(menu, alignment | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y,
                         owner, nullptr));
    PostMessageW(owner, WM_NULL, 0, 0);
    DestroyMenu(menu);
    if (chosen > 0 && static_cast<std::size_t>(chosen) <= entries.size() && entries[chosen - 1].run)
        entries[chosen - 1].run();
}

} // namespace app::win32
