// SPDX-License-Identifier: MIT
#pragma once

#include "shortcut_service.h"

#include <QString>

#include <string>

namespace app {

class MainWindow;
struct Program;

// The id of the global shortcut that plays sound button `button`: one of the fixed five ("play-clip-1") or the
// button's own ("play-button-7"); "" when it has none.
std::string shortcutIdOfButton(const Program& program, int button);

// The key a desktop gave the shortcut `id`, in words for a tooltip: "快捷键（桌面分配）：F5", or that the desktop gave
// it none. Empty while no desktop has a say in the keys (the X11 key poll: the captions name the keys).
QString desktopKeyText(const Program& program, const std::string& id);

// Keeps the keys a desktop reported and shows them in the tooltips of the sound buttons with a shortcut and of the
// stop button. GUI thread only.
void showDesktopKeys(MainWindow& window, Program& program, const hotkeys::DesktopKeys& keys);

} // namespace app
