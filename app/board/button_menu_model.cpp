// SPDX-License-Identifier: MIT
#include "button_menu_model.h"

namespace app {

std::vector<ButtonMenuItem> buttonMenuItems(int button, const ButtonMenuHooks& hooks)
{
    // If the test hook is empty, holds returns false, so a missing hasOwnSound or hasOwnShortcut
    // disables its item.
    auto holds = [button](const std::function<bool(int)>& test) { return test && test(button); };
    auto item = [button](const char* text, const std::function<void(int)>& hook, bool applies) {
        // An item is enabled only when its hook exists and applies. run captures copies of the
        // hook and the button, so it still works after hooks is gone.
        ButtonMenuItem entry{text, hook && applies, {}};
        if (entry.enabled)
            entry.run = [hook, button] { hook(button); };
        return entry;
    };
    return {
        item("更换音效…", hooks.chooseSound, true),
        item("恢复默认音效", hooks.restoreSound, holds(hooks.hasOwnSound)),
        item("设置快捷键…", hooks.setShortcut, true),
        item("清除快捷键", hooks.clearShortcut, holds(hooks.hasOwnShortcut)),
    };
}

} // namespace app
