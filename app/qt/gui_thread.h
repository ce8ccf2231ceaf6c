// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace app {

// Runs fn on the GUI thread and waits for it to finish; on the GUI thread itself fn runs at once. Once the GUI
// thread has begun shutting down (or before a QApplication exists) fn is not run and false comes back, so a
// worker thread never waits on a loop that will not serve it again.
bool runOnGuiThread(const std::function<void()>& fn);

// Hands fn to the GUI thread and returns at once; fn runs there unless the GUI thread has begun shutting down by
// then. Posts made from one thread run in the order they were made.
void postToGuiThread(std::function<void()> fn);

// Called on the GUI thread when the window closes: from here on runOnGuiThread runs nothing.
void beginGuiShutdown();

bool guiShuttingDown();

} // namespace app
