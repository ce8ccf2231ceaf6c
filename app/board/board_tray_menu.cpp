// SPDX-License-Identifier: MIT
#include "board_tray_menu.h"

namespace app {

std::vector<BoardMenuEntry> boardMenuEntries(const BoardMenuActions& actions)
{
    std::vector<BoardMenuEntry> entries;
    // The show/hide entry appears only when there is a toggle. Stop and quit are always pushed,
    // even when empty, so the menu can grey them.
    if (actions.toggleWindow)
        entries.push_back({kShowHideItemText, actions.toggleWindow});
    entries.push_back({kStopItemText, actions.stop});
    entries.push_back({kQuitItemText, actions.quit});
    return entries;
}

} // namespace app
