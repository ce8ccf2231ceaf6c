// SPDX-License-Identifier: MIT
#pragma once

#include "board_service.h"

namespace app {

class MainWindow;
struct Program;

// The bus calls on the routines the controls run: Play as a click on 按钮N, Stop as the stop button, the window
// calls as F10 and the tray icon, Buttons from the captions the sound buttons show right now. They are served on a
// thread of their own: Play and Stop play there as a shortcut does, whatever reads or changes the window is done on
// the GUI thread (and nothing once it has begun shutting down: the window reads as hidden, captions as empty).
remote::BoardActions boardActions(MainWindow& window, Program& program);

// Puts the board on the session bus, served on a thread of its own; says on stderr when it cannot.
void startBoardService(MainWindow& window, Program& program);

} // namespace app
