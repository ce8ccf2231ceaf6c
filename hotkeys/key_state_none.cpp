// SPDX-License-Identifier: MIT
// Built in place of a real backend when this platform has none that the build found.
#include "keyboard_backend.h"

#include <cstdio>

namespace hotkeys {

std::unique_ptr<KeyboardState> createKeyboardState() {
    std::fputs("hotkeys: global shortcuts are off: this build has no keyboard backend (X11/XInput2 were not found)\n",
               stderr);
    return nullptr;
}

} // namespace hotkeys
