// SPDX-License-Identifier: MIT
#pragma once

#include <string>

class QWidget;

namespace app {

// Hides the window when it is visible and shows it when it is hidden; nothing else. Safe from any thread: the flag
// is read and written on the GUI thread while the caller waits, and once the program is closing it does nothing.
void toggleWindowVisible(QWidget& window);

// Shows the window when it is hidden (the same toggle as the tray icon's click) and raises it either way, as a
// second start of the program and the bus's ShowWindow ask. Safe from any thread, like the toggle. On Wayland an
// activation token from the caller's launcher lets the compositor give it the focus; without one the toolkit asks
// the compositor for a token itself, which a compositor may refuse.
void showWindow(QWidget& window, const std::string& activationToken = {});

} // namespace app
