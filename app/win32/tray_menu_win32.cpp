// SPDX-License-Identifier: MIT
#include "tray_menu_win32.h"

#include "wide_text.h"

#include <functional>

namespace app::win32 {

namespace {

using Kind = TrayMenuItem::Kind;

// Appends the items to menu; an item's command id is its action's position in runs plus one (TrackPopupMenuEx answers
// 0 for a menu closed without a pick).
void appendItems(HMENU menu, const std::vector<TrayMenuItem>& items, std::vector<std::function<void()>>& runs)
{
    // The runs vector is shared by every level of the menu, so command ids keep counting through
    // submenus and stay unique across the whole menu.
    for (const TrayMenuItem& item : items) {
        const std::wstring text = widen(item.text);
        const UINT greyed = item.enabled ? 0 : MF_GRAYED;
        switch (item.kind) {
        case Kind::Separator:
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            break;
        case Kind::Submenu: {
            HMENU submenu = CreatePopupMenu();
            // The submenu adds its actions to the same runs vector. With two actions before this
            // submenu, its first action gets id 3.
            appendItems(submenu, item.items, runs);
            if (!item.toolTip.empty()) {
                AppendMenuW(submenu, MF_SEPARATOR, 0, nullptr);
                // The tooltip line has command id 0 and is greyed, so it cannot be picked. A 0
                // from TrackPopupMenuEx is also dropped below.
                AppendMenuW(submenu, MF_STRING | MF_GRAYED, 0, widen(item.toolTip).c_str());
            }
            AppendMenuW(menu, MF_POPUP | greyed, reinterpret_cast<UINT_PTR>(submenu), text.c_str());
            break;
        }
        case Kind::Action:
        case Kind::Toggle:
            // The run is pushed before the item is appended, so runs.size() is this item's own id,
            // one past its index. An empty run is pushed too, which keeps later ids in step.
            runs.push_back(item.run);
            AppendMenuW(menu, MF_STRING | greyed | (item.checked ? MF_CHECKED : 0), runs.size(), text.c_str());
            break;
        }
    }
}

} // namespace

void showTrayMenu(HWND owner, POINT at, const std::vector<TrayMenuItem>& items)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    std::vector<std::function<void()>> runs;
    appendItems(menu, items, runs);
    SetForegroundWindow(owner);
    const UINT alignment = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    const int chosen = static_cast<int>(
        TrackPopupMenuEx(menu, alignment | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y,
                         owner, nullptr));
    PostMessageW(owner, WM_NULL, 0, 0);
    // Destroying the menu before the pick runs means the action only starts once the menu is gone.
    // The runs vector holds its own copies of the functions, so they outlive the menu.
    DestroyMenu(menu); // and its submenus with it
    // The pick runs only if the id is in range and its slot holds a function. For example, id 3
    // runs runs[2].
    if (chosen > 0 && static_cast<std::size_t>(chosen) <= runs.size() && runs[chosen - 1])
        runs[chosen - 1]();
}

} // namespace app::win32
