// SPDX-License-Identifier: MIT
#include "remote_wiring.h"

#include "main_window.h"
#include "startup.h"
#include "visibility.h"
#include "window_description.h"

#include <QPushButton>

namespace app {

// Every action captures window and program by reference, so both must outlive the returned actions
// and every call made through them.
remote::BoardActions boardActions(MainWindow& window, Program& program)
{
    remote::BoardActions actions;
    actions.play = [&program](int button) { playSoundButton(program, button); };
    actions.stop = [&program] { stopButtonClicked(program); };
    actions.toggleWindow = [&window] { toggleWindowVisible(window); };
    actions.showWindow = [&window] { showWindow(window); };
    actions.windowVisible = [&window] { return window.isVisible(); };
    actions.buttons = [&window] {
        remote::ButtonList buttons;
        // The captions are read each time the list is asked for. Each number from kFirstButton to
        // kLastButton gets one entry, and a button missing from the window gives an empty caption,
        // so the list's length depends only on that range.
        for (int number = remote::kFirstButton; number <= remote::kLastButton; ++number) {
            const auto* button = window.control<QPushButton>(QStringLiteral("按钮%1").arg(number));
            buttons.append({number, button ? button->text() : QString()});
        }
        return buttons;
    };
    return actions;
}

} // namespace app
