// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace app {

inline constexpr const char* kTrayToolTip = "青岚音效大师，按F10键打开/关闭";

// Puts up the program's tray icon (the embedded icon file, no menu) as a child of the window. Every click the
// platform reports on it toggles the window; the icon stays while the window is hidden and goes with the window.
// A close request on the window always ends the program, even though the icon or a hidden window would keep it up.
// Without a tray host the program runs on without an icon, which docks once a tray host appears.
void installTrayIcon(QWidget& window);

} // namespace app
