// SPDX-License-Identifier: MIT
#pragma once

#include "tray_menu.h"

#include <windows.h>

#include <vector>

namespace app::win32 {

// The tray icon's menu at a point of the screen, as Windows wants a notification icon's menu shown: its owner made
// the foreground window first, so a click elsewhere closes it, and a message posted after it, so it opens again the
// next time. Items mirror the core's model (tray_menu.h): a toggle is checked, an item without an action is greyed,
// and a submenu's tooltip, which a Windows menu cannot show, is its last line, greyed. The chosen item runs once the
// menu has closed. GUI thread.
void showTrayMenu(HWND owner, POINT at, const std::vector<TrayMenuItem>& items);

} // namespace app::win32
