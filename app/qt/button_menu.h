// SPDX-License-Identifier: MIT
#pragma once

#include "button_menu_model.h"

class QMenu;
class QWidget;

namespace app {

class MainWindow;

// A menu holding the items of buttonMenuItems; the caller owns it.
QMenu* buildButtonMenu(int button, const ButtonMenuHooks& hooks, QWidget* parent);

// Gives every sound button (按钮1 .. 按钮90) its context menu, built afresh each time it opens.
void installButtonMenus(MainWindow& window, ButtonMenuHooks hooks);

} // namespace app
