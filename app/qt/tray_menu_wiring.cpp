// SPDX-License-Identifier: MIT
#include "tray_menu_wiring.h"

#include "board_microphone.h"
#include "microphone_levels_dialog.h"
#include "monitor_output.h"
#include "own_shortcuts.h"
#include "program.h"
#include "tray_icon.h"

#include <QCoreApplication>
#include <QMenu>

namespace app {

namespace {

void showLevelsDialog(QWidget& window, playback::BoardMicrophone& mic)
{
    auto* dialog = window.findChild<MicrophoneLevelsDialog*>();
    if (!dialog) {
        const playback::MicrophoneSettings now = mic.settings();
        dialog = new MicrophoneLevelsDialog(
            now.voiceLevel, now.effectsLevel, [&mic](int voice, int effects) { mic.setLevels(voice, effects); },
            &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

using Kind = TrayMenuItem::Kind;

Kind kindOf(const QAction& action)
{
    if (action.isSeparator())
        return Kind::Separator;
    if (action.menu())
        return Kind::Submenu;
    return action.isCheckable() ? Kind::Toggle : Kind::Action;
}

// An action is made for one kind of item and keeps it: Qt's bus menu tells a host the properties an item has, never
// those it lost, so an entry turned into a separator, or a toggle into a plain entry, would keep its old look there.
QAction* makeAction(QMenu& menu, Kind kind, QAction* before)
{
    auto* action = new QAction(&menu);
    action->setSeparator(kind == Kind::Separator);
    action->setCheckable(kind == Kind::Toggle);
    if (kind == Kind::Submenu)
        action->setMenu(new QMenu(&menu));
    menu.insertAction(before, action);
    return action;
}

void showItem(QAction& action, TrayMenuItem item)
{
    action.setVisible(true);
    if (item.kind == Kind::Separator)
        return;
    action.setText(QString::fromStdString(item.text));
    action.setChecked(item.checked);
    action.setEnabled(item.enabled);
    action.setToolTip(QString::fromStdString(item.toolTip));
    if (QMenu* submenu = action.menu())
        fillTrayMenu(*submenu, std::move(item.items));
    QObject::disconnect(&action, &QAction::triggered, &action, nullptr);
    if (item.run)
        QObject::connect(&action, &QAction::triggered, &action, [run = std::move(item.run)] {
            QMetaObject::invokeMethod(QCoreApplication::instance(), run, Qt::QueuedConnection);
        });
}

// A hidden action runs nothing either: a host that still lists it must not reach an item of an earlier fill.
void hideAction(QAction& action)
{
    action.setVisible(false);
    QObject::disconnect(&action, &QAction::triggered, &action, nullptr);
}

void releaseActions(QMenu& menu)
{
    for (QAction* action : menu.actions())
        menu.removeAction(action);
}

// The tray icon's menu. Qt's bus menu frees what it made for an action when the action leaves its menu, but nothing
// when the menu goes: this menu and its submenus let go of their actions first.
class TrayMenu final : public QMenu {
public:
    using QMenu::QMenu;
    ~TrayMenu() override
    {
        for (QMenu* submenu : findChildren<QMenu*>())
            releaseActions(*submenu);
        releaseActions(*this);
    }
};

} // namespace

void fillTrayMenu(QMenu& menu, std::vector<TrayMenuItem> items)
{
    menu.setToolTipsVisible(true);
    QList<QAction*> actions = menu.actions();
    qsizetype next = 0; // the actions before it show an item or are hidden
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The next action of the item's kind, those skipped hidden. A new one where none is left, and where the item
        // makes a run of its kind longer than last time: it goes at the end of the run, not to a later one.
        const Kind kind = items[i].kind;
        qsizetype found = next;
        while (found < actions.size() && kindOf(*actions[found]) != kind)
            ++found;
        if (found == actions.size() || (found != next && i > 0 && items[i - 1].kind == kind)) {
            found = next;
            actions.insert(found, makeAction(menu, kind, actions.value(found)));
        }
        for (; next < found; ++next)
            hideAction(*actions[next]);
        showItem(*actions[next++], std::move(items[i]));
    }
    for (; next < actions.size(); ++next)
        hideAction(*actions[next]);
}

TrayMenuState trayMenuState(Program& program)
{
    TrayMenuState state;
    playback::BoardMicrophone& mic = *program.microphone;
    state.supported = mic.supported();
    state.settings = mic.settings();
    if (state.supported)
        state.sources = mic.sources();
    if (program.monitor) {
        state.hasMonitor = true;
        state.monitor = program.monitor->name();
        state.monitorState = program.monitor->state();
        state.outputs = playback::listOutputNames(*program.audio);
    }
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
    hooks.stop = [&program] { stopPlayback(program); };
    hooks.quit = [&window] { window.close(); };
    if (program.shortcuts) {
        hooks.askMuteShortcut = [&window, &program] { askForMuteShortcut(&window, program); };
        hooks.clearMuteShortcut = [&program] { clearMuteShortcut(program); };
    }
    if (program.monitor)
        hooks.setMonitor = [monitor = program.monitor](const std::string& output) { monitor->pick(output); };
    return hooks;
}

void installTrayMenu(TrayIcon& tray, QWidget& window, Program& program)
{
    if (!program.microphone)
        return;
    auto* menu = new TrayMenu(&window);
    menu->setObjectName(QStringLiteral("托盘菜单"));
    auto refresh = [menu, &window, &program] {
        fillTrayMenu(*menu, trayMenuItems(trayMenuState(program), trayMenuHooks(window, program)));
    };
    // A bus host may read the menu before it ever asks to open it: it is filled now too.
    refresh();
    QObject::connect(menu, &QMenu::aboutToShow, menu, refresh);
    tray.setContextMenu(menu);
}

} // namespace app
