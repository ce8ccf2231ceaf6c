// SPDX-License-Identifier: MIT
#pragma once

#include "button_menu_model.h"

#include <windows.h>

namespace app::win32 {

// Pops up button's context menu at the screen point at, built afresh from buttonMenuItems, and runs the item picked
// once the menu has closed (an item may open a dialog of its own). Returns when the menu is gone; GUI thread only.
void showButtonMenu(HWND owner, int button, POINT at, const ButtonMenuHooks& hooks);

} // namespace app::win32
