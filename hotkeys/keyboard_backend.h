// SPDX-License-Identifier: MIT
#pragma once

#include "hotkey_table.h"

#include <memory>

namespace hotkeys {

// The keyboard of this platform, or nullptr (after one line on stderr saying why) when it cannot be observed:
// the program then runs without global shortcuts. Each platform's backend file defines it.
std::unique_ptr<KeyboardState> createKeyboardState();

} // namespace hotkeys
