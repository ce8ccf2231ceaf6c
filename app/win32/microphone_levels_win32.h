// SPDX-License-Identifier: MIT
#pragma once

#include "fonts_win32.h"

#include <windows.h>

#include <functional>

namespace app::win32 {

// "麦克风音量…": two sliders in a small modal window over owner, the real microphone's own level and the effects'
// level in the picked output, in percent (0 to 200). Every move is handed to apply at once, so the chat hears the
// change while the slider moves; "关闭", Esc and the close box end it. GUI thread only.
void showMicrophoneLevels(HWND owner, FontCache& fonts, int voiceLevel, int effectsLevel,
                          const std::function<void(int voice, int effects)>& apply);

} // namespace app::win32
