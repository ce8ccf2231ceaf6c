// SPDX-License-Identifier: MIT
#pragma once

#include "button_menu.h"
#include "program.h"

#include <string>

namespace app {

class MainWindow;

// The routines the controls run: the board's press routine (pressSoundButton) and stop.
void playSoundButton(Program& program, int clipId);
void stopButtonClicked(Program& program);

// The hooks of the sound buttons' context menu, acting on program (own sounds, own shortcuts).
ButtonMenuHooks makeButtonMenuHooks(MainWindow& window, Program& program);

// Connects every handled event of the window to its handler: the sound buttons, the stop button, the slider, the
// device list, the links, the decorations and the close request.
void connectWindowEvents(MainWindow& window, Program& program);

// The program's skin. main puts it on before the window is built, so that no control is styled twice.
void applyStartupSkin();

// The board's start-up sequence (board_startup.h) over this window, run once the window and all its controls exist and
// before the message loop starts. Its last steps (the tray icon, the shortcuts, the device list, the output device)
// wait for a shown window's first paint, so that they do not hold up its appearance; a click that comes first runs
// them before it plays.
void onMainWindowReady(MainWindow& window, Program& program);

// The close request: the audio output is released and the request is never refused.
void onMainWindowClosing(Program& program);

// The audio library file cannot be loaded or lacks a function: says so, naming both, and ends the program with
// status 1. On a thread other than the GUI thread the message is handed to the GUI thread and the call returns.
void reportLibraryFailure(const std::string& libraryFile, const std::string& function);

} // namespace app
