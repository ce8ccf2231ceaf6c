// SPDX-License-Identifier: MIT
// The Windows keyboard: GetAsyncKeyState for every virtual key, the documented way to observe keys without taking
// them from the focused program.
#include "keyboard_backend.h"

#include <windows.h>

namespace hotkeys {

namespace {

class KeyStateWin32 final : public KeyboardState {
public:
    void readSnapshot(KeyStateSnapshot& snapshot) override
    {
        for (int v = 1; v <= 255; ++v)
            snapshot.setWord(v, GetAsyncKeyState(v));
    }
};

} // namespace

std::unique_ptr<KeyboardState> createKeyboardState() { return std::make_unique<KeyStateWin32>(); }

} // namespace hotkeys
