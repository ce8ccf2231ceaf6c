// SPDX-License-Identifier: MIT
#pragma once

namespace app::win32 {

// A mouse message the notification area sends about the icon (the icon keeps the shell's first message version, so
// a double click arrives as button down, up, double click, up; a right click as down, up).
enum class TrayMouse { LeftUp, LeftDoubleClick, RightUp, ContextMenu };

// What the board does with it.
enum class TrayAction { None, Toggle, Menu };

// Turns the icon's mouse messages into actions: a click toggles the window at once, a double click toggles it once
// (the second release belongs to the double click, which toggles nothing itself), and a right click or the keyboard's
// menu request opens the menu. One object per icon, fed the messages in order.
class TrayClicks {
public:
    TrayAction take(TrayMouse mouse);

private:
    bool m_inDoubleClick = false;
};

} // namespace app::win32
