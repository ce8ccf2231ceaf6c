// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>
#include <vector>

class QMenu;
class QWidget;

namespace app {

class MainWindow;

// What the context menu of a sound button can do. Every hook takes the button's number (按钮7 is 7). An empty hook
// leaves its item disabled; hasOwnSound and hasOwnShortcut say whether "恢复默认音效" and "清除快捷键" apply.
struct ButtonMenuHooks {
    std::function<void(int)> chooseSound, restoreSound, setShortcut, clearShortcut;
    std::function<bool(int)> hasOwnSound, hasOwnShortcut;
};

struct ButtonMenuItem {
    QString text;
    bool enabled = false;
    std::function<void()> run; // empty when disabled
};

// The items of button's menu, in their order, as they stand right now.
std::vector<ButtonMenuItem> buttonMenuItems(int button, const ButtonMenuHooks& hooks);

// A menu holding those items; the caller owns it.
QMenu* buildButtonMenu(int button, const ButtonMenuHooks& hooks, QWidget* parent);

// Gives every sound button (按钮1 .. 按钮90) its context menu, built afresh each time it opens.
void installButtonMenus(MainWindow& window, ButtonMenuHooks hooks);

} // namespace app
