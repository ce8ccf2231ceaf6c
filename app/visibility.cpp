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

void showWindow(QWidget& window)
{
    QWidget* target = &window;
    runOnGuiThread([target] {
        if (!target->isVisible())
            target->setVisible(true);
        target->raise();
        target->activateWindow();
    });
}

} // namespace app
