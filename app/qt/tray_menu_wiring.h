// SPDX-License-Identifier: MIT
#pragma once

#include "tray_menu.h"

class QMenu;
class QWidget;

namespace app {

class TrayIcon;
struct Program;

// Makes menu show items: checkable entries for the Toggles, submenus, tooltips shown. The actions of an earlier fill
// are updated in place and those left over hidden, so no submenu ever goes (Qt's bus menu never frees the items of a
// deleted one) and a host's item ids hold from one opening to the next. A triggered item runs after the menu's own
// event handling, since an item may open a dialog.
void fillTrayMenu(QMenu& menu, std::vector<TrayMenuItem> items);

// The menu as it stands now: the microphone's settings, whether there is one, its real sources, the mute's key.
TrayMenuState trayMenuState(Program& program);
// The menu's actions on program's microphone and shortcuts; dialogs open over window.
TrayMenuHooks trayMenuHooks(QWidget& window, Program& program);

// Gives the tray icon its context menu (a right click; the menu a StatusNotifierItem host shows), read afresh each
// time it opens. Nothing where the program has no microphone object. After the output has opened.
void installTrayMenu(TrayIcon& tray, QWidget& window, Program& program);

} // namespace app
