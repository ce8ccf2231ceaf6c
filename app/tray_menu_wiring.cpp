// SPDX-License-Identifier: MIT
#include "tray_menu_wiring.h"

#include "board_microphone.h"
#include "microphone_levels_dialog.h"
#include "own_shortcuts.h"
#include "startup.h"
#include "tray_icon.h"

#include <QCoreApplication>
#include <QMenu>

namespace app {

namespace {

void showLevelsDialog(QWidget& window, playback::BoardMicrophone& mic)
{
    // An open dialog, a child of window, is reused and brought forward, so repeated requests never
    // stack a second one. The starting levels are read only when a new dialog is made.
    auto* dialog = window.findChild<MicrophoneLevelsDialog*>();
    if (!dialog) {
        const playback::MicrophoneSettings now = mic.settings();
        // The callback holds mic by reference, so the microphone must outlive the dialog. Each
        // change the dialog reports goes straight to setLevels.
        dialog = new MicrophoneLevelsDialog(
            now.voiceLevel, now.effectsLevel, [&mic](int voice, int effects) { mic.setLevels(voice, effects); },
            &window);
        // The dialog is deleted on close, so findChild stops finding it and the next request
        // builds a new one from the levels current at that time.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace

// Rebuilds the menu from nothing on each call and recurses into submenus. The items are taken by
// value so that each run callable can be moved into its connection.
void fillTrayMenu(QMenu& menu, std::vector<TrayMenuItem> items)
{
    // Submenus are children of the menu, which clear() leaves alone. None of them is open while the menu is filled.
    for (QMenu* old : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete old;
    menu.clear();
    menu.setToolTipsVisible(true);
    for (TrayMenuItem& item : items) {
        const QString text = QString::fromStdString(item.text);
        QAction* action = nullptr;
        switch (item.kind) {
        case TrayMenuItem::Kind::Separator:
            menu.addSeparator();
            // A separator has no action, so it skips the shared setup below.
            continue;
        case TrayMenuItem::Kind::Submenu: {
            QMenu* submenu = menu.addMenu(text);
            fillTrayMenu(*submenu, std::move(item.items));
            action = submenu->menuAction();
            break;
        }
        case TrayMenuItem::Kind::Action:
        case TrayMenuItem::Kind::Toggle:
            action = menu.addAction(text);
            action->setCheckable(item.kind == TrayMenuItem::Kind::Toggle);
            action->setChecked(item.checked);
            break;
        }
        action->setEnabled(item.enabled);
        if (!item.toolTip.empty())
            action->setToolTip(QString::fromStdString(item.toolTip));
        if (item.run)
            QObject::connect(action, &QAction::triggered, &menu, [run = std::move(item.run)] {
                // The trigger only queues run on the application object. It therefore runs after
                // the menu has closed and this handler has returned, so run may refill or close
                // the menu without clearing it beneath its own signal.
                QMetaObject::invokeMethod(QCoreApplication::instance(), run, Qt::QueuedConnection);
            });
    }
}

TrayMenuState trayMenuState(Program& program)
{
    TrayMenuState state;
    playback::BoardMicrophone& mic = *program.microphone;
    state.supported = mic.supported();
    state.settings = mic.settings();
    if (state.supported)
        state.sources = mic.sources();
    state.muteShortcut = hotkeys::combinationText(program.muteShortcut);
    // Where the desktop has the last word on the keys, the one it gave is the one that works.
    if (const auto given = program.desktopKeys.find(hotkeys::kMuteMicrophoneId);
        given != program.desktopKeys.end() && program.muteShortcut.valid())
        state.muteShortcut = given->second.empty() ? "桌面未分配按键" : given->second;
    return state;
}

TrayMenuHooks trayMenuHooks(QWidget& window, Program& program)
{
    playback::BoardMicrophone& mic = *program.microphone;
    TrayMenuHooks hooks;
    hooks.setEnabled = [&mic](bool on) { mic.setEnabled(on); };
    hooks.setSource = [&mic](const std::optional<std::string>& source) { mic.setSource(source); };
    hooks.setMuted = [&mic](bool muted) { mic.setMuted(muted); };
    hooks.showLevels = [&window, &mic] { showLevelsDialog(window, mic); };
    // Without program.shortcuts both mute-shortcut hooks stay empty.
    if (program.shortcuts) {
        hooks.askMuteShortcut = [&window, &program] { askForMuteShortcut(&window, program); };
        hooks.clearMuteShortcut = [&program] { clearMuteShortcut(program); };
    }
    return hooks;
}

void installTrayMenu(TrayIcon& tray, QWidget& window, Program& program)
{
    // Without a microphone the tray gets no context menu at all.
    if (!program.microphone)
        return;
    auto* menu = new QMenu(&window);
    menu->setObjectName(QStringLiteral("托盘菜单"));
    auto refresh = [menu, &window, &program] {
        fillTrayMenu(*menu, trayMenuItems(trayMenuState(program), trayMenuHooks(window, program)));
    };
    // A bus host may read the menu before it ever asks to open it: it is filled now too.
    refresh();
    // Each time the menu opens it is refilled, so it shows the microphone and shortcut as they are
    // at that moment.
    QObject::connect(menu, &QMenu::aboutToShow, menu, refresh);
    tray.setContextMenu(menu);
}

} // namespace app
