// SPDX-License-Identifier: MIT
// One executable for the decorations: the logic tests, and, when the window is built, the tests on the real window
// (run with a QApplication) plus the child program that the clean-exit test starts.
#include <gtest/gtest.h>

#ifdef QL_DECOR_WINDOW_TESTS
#include "decor_window_child.h"
#include "gui_thread.h"

#include <QApplication>
#include <cstring>
#endif

int main(int argc, char** argv)
{
#ifdef QL_DECOR_WINDOW_TESTS
    if (argc > 1 && std::strcmp(argv[1], kCloseDuringBounceChild) == 0)
        return runCloseDuringBounceChild(argc, argv);
    // Without an X server the screenshot test still starts, and then fails (or skips when told there is none).
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
#endif
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#ifdef QL_DECOR_WINDOW_TESTS
    // Bounce runs that a test left sliding stop asking the GUI thread before the application goes.
    app::beginGuiShutdown();
#endif
    return result;
}
