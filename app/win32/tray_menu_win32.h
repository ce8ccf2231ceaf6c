// SPDX-License-Identifier: MIT
#pragma once

#include "tray_menu.h"

#include <windows.h>

#include <vector>

namespace app::win32 {

// The tray icon's menu at a point of the screen, as Windows wants a notification icon's menu shown: its owner made
// the foreground window first, so a click elsewhere closes it, and a message posted after it, so it opens again the
// next time. The items are the core's (tray_menu.h), submenus and check marks included; a greyed item runs nothing.
// The chosen item runs once the menu has closed. GUI thread.
void showTrayMenu(HWND owner, POINT at, const std::vector<TrayMenuItem>& items);

} // namespace app::win32
