// SPDX-License-Identifier: MIT
#pragma once

#include "fonts_win32.h"
#include "shortcut_capture.h"

#include <windows.h>

#include <optional>
#include <string>

namespace app::win32 {

// Asks for one key with its modifiers in a small modal window over owner ("设置快捷键"), for the button forWhat names
// ("按钮7 激烈掌声"). Every key goes to the capture, Tab, Return and Space too: the combination shows as it is pressed,
// with why refusal turns it down; "确定" takes the combination shown and stays greyed out while there is none or it is
// refused. Esc, "取消" and the close box give nothing. Returns once the window is gone; GUI thread only.
std::optional<hotkeys::KeyCombination> askForShortcut(HWND owner, FontCache& fonts, const std::string& forWhat,
                                                      const ShortcutRefusal& refusal);

} // namespace app::win32
