// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace app {

// Hides the window when it is visible and shows it when it is hidden; nothing else. Safe from any thread: the flag
// is read and written on the GUI thread while the caller waits, and once the program is closing it does nothing.
void toggleWindowVisible(QWidget& window);

// Shows the window when it is hidden (the same toggle as the tray icon's click) and raises it either way, as a
// second start of the program and the bus's ShowWindow ask. Safe from any thread, like the toggle.
void showWindow(QWidget& window);

} // namespace app
