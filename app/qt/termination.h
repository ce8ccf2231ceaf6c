// SPDX-License-Identifier: MIT
#pragma once

namespace app {

class MainWindow;

// SIGTERM (the end of a desktop session, a service manager, kill) becomes the window's close request, so the
// audio output is released and the program ends with status 0 as when the user closes it.
void closeOnTerminateSignal(MainWindow& window);

} // namespace app
