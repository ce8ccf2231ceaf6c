// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace app {

// What the context menu of a sound button can do. Every hook takes the button's number (按钮7 is 7). An empty hook
// leaves its item disabled; hasOwnSound and hasOwnShortcut say whether "恢复默认音效" and "清除快捷键" apply.
struct ButtonMenuHooks {
    std::function<void(int)> chooseSound, restoreSound, setShortcut, clearShortcut;
    std::function<bool(int)> hasOwnSound, hasOwnShortcut;
};

struct ButtonMenuItem {
    std::string text; // UTF-8
    bool enabled = false;
    std::function<void()> run; // empty when disabled
};

// The items of button's menu, in their order, as they stand right now. Each window turns them into a menu of its
// toolkit.
std::vector<ButtonMenuItem> buttonMenuItems(int button, const ButtonMenuHooks& hooks);

} // namespace app
