// SPDX-License-Identifier: MIT
#include "board_startup.h"

#include "board_microphone.h"
#include "button_shortcuts.h"
#include "shortcut_bindings.h"
#include "sound_board.h"

namespace app {

namespace {

void run(const std::function<void()>& step)
{
    if (step)
        step();
}

} // namespace

void startBoard(SoundBoard& board, StartupSteps steps, LastSteps last)
{
    const playback::LibraryFileOutcome library = installLibraryFile(board);
    if (steps.libraryFileWritten)
        steps.libraryFileWritten(library);
    run(steps.showFirstView);

    board.startup = std::move(steps);
    board.startupPending = true;
    if (last == LastSteps::Now)
        finishStartup(board);

    const int volume = setStartupVolume(board);
    if (board.startup.showVolume)
        board.startup.showVolume(volume);
    run(board.startup.showOwnSounds);
    run(board.startup.focusWindow);
}

void finishStartup(SoundBoard& board)
{
    if (!board.startupPending)
        return;
    // Cleared first, so that a press these steps cause does not run them again; the flag that other threads read is
    // set only at the end, once the output is open: a bus call that finds it set plays at once.
    board.startupPending = false;
    const StartupSteps& steps = board.startup;

    run(steps.installTray);

    if (!board.shortcuts && board.makeShortcuts)
        board.shortcuts = board.makeShortcuts().release(); // kept for the process's life, like the board itself
    if (board.shortcuts && steps.shortcutsMade)
        steps.shortcutsMade(*board.shortcuts);
    hotkeys::ShortcutActions actions;
    actions.toggleWindow = steps.toggleWindow;
    actions.playClip = [&board](int button) { pressSoundButton(board, button); };
    actions.stop = [&board] { stopPlayback(board); };
    // The desktop shows the key beside a shortcut's description itself: captions without their key.
    board.fixedShortcuts = hotkeys::shortcutList(actions, buttonCaption);
    loadOwnShortcuts(board);
    bindShortcuts(board);

    if (playback::DeviceListView* list = steps.outputList ? steps.outputList() : nullptr) {
        listOutputs(board, *list);
        // The microphone's settings first, so that it is made with the output as the user left it.
        if (board.microphone)
            board.microphone->start();
        openStoredOutput(board, *list);
    }
    run(steps.outputOpened);
    board.started.set();
}

bool isStarted(const SoundBoard& board) { return board.started.isSet(); }

void abandonStartup(SoundBoard& board) { board.startupPending = false; }

} // namespace app
