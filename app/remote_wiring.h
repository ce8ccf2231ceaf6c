// SPDX-License-Identifier: MIT
#pragma once

#include "board_service.h"

namespace app {

class MainWindow;
struct Program;

// The bus calls on the routines the controls run: Play as a click on 按钮N, Stop as the stop button, the window
// calls as F10 and the tray icon, Buttons from the captions the sound buttons show right now.
remote::BoardActions boardActions(MainWindow& window, Program& program);

} // namespace app
