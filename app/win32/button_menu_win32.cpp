// SPDX-License-Identifier: MIT
#include "button_menu_win32.h"

#include "wide_text.h"

namespace app::win32 {

void showButtonMenu(HWND owner, int button, POINT at, const ButtonMenuHooks& hooks)
{
    const std::vector<ButtonMenuItem> items = buttonMenuItems(button, hooks);
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    // Command 0 means "nothing picked": the items count from 1.
    UINT command = 1;
    for (const ButtonMenuItem& item : items)
        AppendMenuW(menu, MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED), command++, widen(item.text).c_str());
    // The owner must be the foreground window, or the menu stays up after a click elsewhere.
    SetForegroundWindow(owner);
    const auto picked = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr));
    DestroyMenu(menu);
    if (picked >= 1 && picked <= items.size() && items[picked - 1].run)
        items[picked - 1].run();
}

} // namespace app::win32
