// SPDX-License-Identifier: MIT
#include "visibility.h"

#include "gui_thread.h"

#include <QWidget>

namespace app {

void toggleWindowVisible(QWidget& window)
{
    // Read and write in one GUI-thread step, so two toggles from different threads can never both see "visible".
    // The window outlives the loop that serves this call, and nothing is served once shutdown has begun.
    QWidget* target = &window;
    runOnGuiThread([target] { target->setVisible(!target->isVisible()); });
}

void showWindow(QWidget& window, const std::string& activationToken)
{
    QWidget* target = &window;
    runOnGuiThread([target, activationToken] {
        if (!target->isVisible())
            target->setVisible(true);
        target->raise();
        // Qt's Wayland shell takes the token from the environment when it activates the window, and drops it there.
        if (!activationToken.empty())
            qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
        target->activateWindow();
        qunsetenv("XDG_ACTIVATION_TOKEN"); // used once, and never inherited by a program we start
    });
}

} // namespace app
