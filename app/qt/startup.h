// SPDX-License-Identifier: MIT
#pragma once

#include "button_menu.h"
#include "program.h"

#include <string>

namespace app {

class MainWindow;

// The routines the controls run; a shortcut runs the very same one.
void playSoundButton(Program& program, int clipId);
void stopButtonClicked(Program& program);

// The hooks of the sound buttons' context menu, acting on program (own sounds, own shortcuts).
ButtonMenuHooks makeButtonMenuHooks(MainWindow& window, Program& program);

// Connects every handled event of the window to its handler: the sound buttons, the stop button, the slider, the
// device list, the links, the decorations and the close request.
void connectWindowEvents(MainWindow& window, Program& program);

// The program's skin. main puts it on before the window is built, so that no control is styled twice.
void applyStartupSkin();

// The start-up sequence, run once the window and all its controls exist and before the message loop starts. The tray
// icon and the steps that reach the sound system (the shortcuts, the device list, the output device) wait for the
// window's first paint, so that they do not hold up its appearance; a click that comes first runs them before it plays.
void onMainWindowReady(MainWindow& window, Program& program);
// Runs the steps that onMainWindowReady left for after the first paint, unless they have run. GUI thread only.
void finishStartup(Program& program);

// The close request: the audio output is released and the request is never refused.
void onMainWindowClosing(Program& program);

// The audio library file cannot be loaded or lacks a function: says so, naming both, and ends the program with
// status 1. On a thread other than the GUI thread the message is handed to the GUI thread and the call returns.
void reportLibraryFailure(const std::string& libraryFile, const std::string& function);

} // namespace app
