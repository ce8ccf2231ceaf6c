// SPDX-License-Identifier: MIT
// The tray icon's context menu: its items as the microphone stands (a table), what each item does, and the Qt menu
// that mirrors them.
#include "board_tray_menu.h"
#include "ini_file.h"
#include "microphone_levels_dialog.h"
#include "startup.h"
#include "tray_menu.h"
#include "tray_menu_wiring.h"

#include <QAction>
#include <QMenu>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

using namespace app;
using Kind = TrayMenuItem::Kind;

namespace {

// One line per item: "[x]" checked Toggle, "[ ]" unchecked, "~" in front of a greyed item, "> " a submenu with its
// items in braces, "-" a separator.
QString render(const std::vector<TrayMenuItem>& items)
{
    QStringList lines;
    for (const TrayMenuItem& item : items) {
        // The greyed mark comes first, so a greyed checked toggle reads ~[x] followed by its text.
        QString line = item.enabled ? QString() : QStringLiteral("~");
        switch (item.kind) {
        case Kind::Separator:
            line += QStringLiteral("-");
            break;
        case Kind::Toggle:
            line +=
                (item.checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + QString::fromStdString(item.text);
            break;
        case Kind::Action:
            line += QString::fromStdString(item.text);
            break;
        case Kind::Submenu:
            // A submenu renders recursively and its newlines become " | ", so the whole submenu
            // stays on its item's one line, for example > name {a | - | b}.
            line += QStringLiteral("> ") + QString::fromStdString(item.text) + QStringLiteral(" {") +
                    render(item.items).replace(QLatin1Char('\n'), QStringLiteral(" | ")) + QStringLiteral("}");
            break;
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// The board's own items, after the microphone's whatever it stands: they work without one.
const QString kBoardItems = QStringLiteral("\n-\n停止播放\n退出");

// Each source is a name and a description. The menu lists the description, and choosing it hands
// the hook the name, as eachItemCallsItsHook checks.
const std::vector<playback::RealSource> kSources{{"alsa_input.usb-headset", "USB 耳机"},
                                                 {"alsa_input.pci-builtin", "内置麦克风"}};

// The Qt menu as a host shows it (its visible actions), in render()'s notation.
QString render(const QMenu& menu)
{
    QStringList lines;
    for (const QAction* action : menu.actions()) {
        // Hidden actions are left out, since refills hide surplus actions instead of deleting
        // them. This keeps render(menu) comparable with render(items).
        if (!action->isVisible())
            continue;
        // Same notation as render(items): ~ first, then the separator, submenu, checkable or plain
        // form.
        QString line = action->isEnabled() ? QString() : QStringLiteral("~");
        if (action->isSeparator())
            line += QStringLiteral("-");
        else if (action->menu())
            line += QStringLiteral("> ") + action->text() + QStringLiteral(" {") +
                    render(*action->menu()).replace(QLatin1Char('\n'), QStringLiteral(" | ")) + QStringLiteral("}");
        else if (action->isCheckable())
            line += (action->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + action->text();
        else
            line += action->text();
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// Runs what items run, in allActions()'s order.
void runAll(const std::vector<TrayMenuItem>& items)
{
    // Runs one level's items and then recurses into each item's submenu. allActions lists actions
    // in the same order, so the calls recorded by both routes can be compared in order.
    for (const TrayMenuItem& item : items)
        if (item.run)
            item.run();
    for (const TrayMenuItem& item : items)
        runAll(item.items);
}

// The actions of menu, then those of each of its submenus.
QList<QAction*> allActions(const QMenu& menu)
{
    // Hidden actions are included, so triggering all of them also reaches the ones a refill hid.
    QList<QAction*> all = menu.actions();
    for (const QAction* action : menu.actions())
        if (action->menu())
            all += allActions(*action->menu());
    return all;
}

// Hooks that note each call.
struct RecordingHooks {
    QStringList calls;
    // Every hook appends one call string, and bools go through arg() as 0 or 1, so muting records
    // muted:1. The lambdas capture this, so the RecordingHooks must outlive the items built from
    // them.
    TrayMenuHooks all()
    {
        TrayMenuHooks hooks;
        hooks.setEnabled = [this](bool on) { calls << QStringLiteral("enabled:%1").arg(on); };
        // An empty optional records source:none. An empty name records source:'', the form the
        // default microphone gives.
        hooks.setSource = [this](const std::optional<std::string>& s) {
            calls << (s ? QStringLiteral("source:'%1'").arg(QString::fromStdString(*s))
                        : QStringLiteral("source:none"));
        };
        hooks.setMuted = [this](bool muted) { calls << QStringLiteral("muted:%1").arg(muted); };
        hooks.showLevels = [this] { calls << QStringLiteral("levels"); };
        hooks.askMuteShortcut = [this] { calls << QStringLiteral("askShortcut"); };
        hooks.clearMuteShortcut = [this] { calls << QStringLiteral("clearShortcut"); };
        hooks.stop = [this] { calls << QStringLiteral("stop"); };
        hooks.quit = [this] { calls << QStringLiteral("quit"); };
        hooks.setMonitor = [this](const std::string& output) {
            calls << QStringLiteral("monitor:'%1'").arg(QString::fromStdString(output));
        };
        return hooks;
    }
};

// Walks a slash-separated path of item texts one level at a time. Where two items on a level share
// a text the last one wins, and a missing text aborts the whole test through qFatal.
const TrayMenuItem& at(const std::vector<TrayMenuItem>& items, const QString& path)
{
    const TrayMenuItem* found = nullptr;
    const std::vector<TrayMenuItem>* level = &items;
    for (const QString& text : path.split(QLatin1Char('/'))) {
        found = nullptr;
        for (const TrayMenuItem& item : *level)
            if (QString::fromStdString(item.text) == text)
                found = &item;
        if (!found)
            qFatal("no item %s", qPrintable(path));
        // The next part of the path is looked up among the found item's submenu items.
        level = &found->items;
    }
    return *found;
}

// A microphone that keeps the levels it was given.
class LevelsMicrophone final : public playback::MicrophoneApi {
public:
    bool micSupported() override { return true; }
    void micSetEnabled(bool) override {}
    void micSetSource(const std::optional<std::string>&) override {}
    // Keeps the voice and effects levels as given, as fractions; the mute is ignored.
    void micSetLevels(float v, float e, bool) override
    {
        voice = v;
        effects = e;
    }
    std::vector<playback::RealSource> micSources() override { return {}; }
    // -1 marks a level never set.
    float voice = -1, effects = -1;
};

} // namespace

// Registers TrayMenuState with Qt's meta-type system so it can be a data column.
Q_DECLARE_METATYPE(TrayMenuState)

class TrayMenuTest : public QObject {
    Q_OBJECT
private slots:
    void itemsFollowTheMicrophone_data()
    {
        QTest::addColumn<TrayMenuState>("state");
        QTest::addColumn<bool>("shortcutService");
        QTest::addColumn<QString>("expected");
        // The default state with the two sources listed. The microphone is on and the default
        // microphone picked, nothing is muted, and there is no mute combination, so the clear item
        // is greyed.
        TrayMenuState fresh;
        fresh.sources = kSources;
        // %1 is the list of microphones and %2 the item for mixing none in; a separator stands
        // between them.
        const QString sources = QStringLiteral("> 混入的真实麦克风 {%1 | - | %2}");
        QTest::newRow("as first started")
            << fresh << true
            << (QStringLiteral("[x] 青岚音效 麦克风\n") +
                sources.arg(QStringLiteral("[x] 默认麦克风 | [ ] USB 耳机 | [ ] 内置麦克风"),
                            QStringLiteral("[ ] 不混入麦克风")) +
                QStringLiteral("\n[ ] 麦克风静音\n麦克风音量…\n-\n静音快捷键…\n~清除静音快捷键"));

        TrayMenuState picked = fresh;
        picked.settings.enabled = false;
        picked.settings.source = "alsa_input.pci-builtin";
        picked.settings.muted = true;
        // A stored mute combination appears in brackets after the item's text and makes the clear
        // item usable.
        picked.muteShortcut = "Ctrl+Alt+M";
        QTest::newRow("off, a source picked, muted, with a key")
            << picked << true
            << (QStringLiteral("[ ] 青岚音效 麦克风\n") +
                sources.arg(QStringLiteral("[ ] 默认麦克风 | [ ] USB 耳机 | [x] 内置麦克风"),
                            QStringLiteral("[ ] 不混入麦克风")) +
                QStringLiteral("\n[x] 麦克风静音\n麦克风音量…\n-\n静音快捷键…（Ctrl+Alt+M）\n清除静音快捷键"));

        TrayMenuState none = fresh;
        // With no source at all, 不混入麦克风 is the checked item and none of the microphones is.
        none.settings.source.reset();
        QTest::newRow("effects only") << none << true
                                      << (QStringLiteral("[x] 青岚音效 麦克风\n") +
                                          sources.arg(QStringLiteral("[ ] 默认麦克风 | [ ] USB 耳机 | [ ] 内置麦克风"),
                                                      QStringLiteral("[x] 不混入麦克风")) +
                                          QStringLiteral(
                                              "\n[ ] 麦克风静音\n麦克风音量…\n-\n静音快捷键…\n~清除静音快捷键"));

        // A picked source that is no longer listed is added at the end by its name, marked as not
        // connected, and stays checked.
        TrayMenuState unplugged = fresh;
        unplugged.settings.source = "alsa_input.usb-gone";
        unplugged.sources = {kSources[1]};
        QTest::newRow("picked microphone unplugged")
            << unplugged << true
            << (QStringLiteral("[x] 青岚音效 麦克风\n") +
                sources.arg(QStringLiteral("[ ] 默认麦克风 | [ ] 内置麦克风 | [x] alsa_input.usb-gone（未连接）"),
                            QStringLiteral("[ ] 不混入麦克风")) +
                QStringLiteral("\n[ ] 麦克风静音\n麦克风音量…\n-\n静音快捷键…\n~清除静音快捷键"));

        // Windows: the picked output carries the voice, nothing of the board's own to switch; nothing passed until
        // the user picks.
        TrayMenuState cable = none;
        // Without a microphone of the board's own, the first toggle is left out and the list
        // starts with the sources' submenu.
        cable.ownMicrophone = false;
        QTest::newRow("picked output carries the voice")
            << cable << true
            << (sources.arg(QStringLiteral("[ ] 默认麦克风 | [ ] USB 耳机 | [ ] 内置麦克风"),
                            QStringLiteral("[x] 不混入麦克风")) +
                QStringLiteral("\n[ ] 麦克风静音\n麦克风音量…\n-\n静音快捷键…\n~清除静音快捷键"));

        // Without support every microphone item is greyed and the submenu keeps only its default
        // entries. Only the separator and the board's items stay usable.
        TrayMenuState unsupported;
        unsupported.supported = false;
        QTest::newRow("no PipeWire")
            << unsupported << true
            << QStringLiteral("~[x] 青岚音效 麦克风\n~> 混入的真实麦克风 {[x] 默认麦克风 | - | [ ] 不混入麦克风}\n"
                              "~[ ] 麦克风静音\n~麦克风音量…\n-\n~静音快捷键…\n~清除静音快捷键");

        // With both shortcut hooks null, the two shortcut items are greyed, though the stored
        // combination is still shown.
        QTest::newRow("no global shortcuts")
            << picked << false
            << (QStringLiteral("[ ] 青岚音效 麦克风\n") +
                sources.arg(QStringLiteral("[ ] 默认麦克风 | [ ] USB 耳机 | [x] 内置麦克风"),
                            QStringLiteral("[ ] 不混入麦克风")) +
                QStringLiteral("\n[x] 麦克风静音\n麦克风音量…\n-\n~静音快捷键…（Ctrl+Alt+M）\n~清除静音快捷键"));
    }
    void itemsFollowTheMicrophone()
    {
        QFETCH(TrayMenuState, state);
        QFETCH(bool, shortcutService);
        QFETCH(QString, expected);
        RecordingHooks recording;
        TrayMenuHooks hooks = recording.all();
        // Null hooks stand for a front end with no global shortcut service.
        if (!shortcutService)
            hooks.askMuteShortcut = hooks.clearMuteShortcut = nullptr;
        const std::vector<TrayMenuItem> items = trayMenuItems(state, hooks);
        QCOMPARE(render(items), expected + kBoardItems);
        for (const TrayMenuItem& item : items) {
            // A greyed item runs nothing; without the microphone it says why.
            QCOMPARE(static_cast<bool>(item.run),
                     item.enabled && item.kind != Kind::Submenu && item.kind != Kind::Separator);
            // The board's own items, 停止播放 and 退出, need no microphone and so carry no reason.
            const bool board = item.text == kStopItemText || item.text == kQuitItemText;
            if (!state.supported && item.kind != Kind::Separator && !board)
                QCOMPARE(QString::fromStdString(item.toolTip), QString::fromUtf8(kNoMicrophoneReason));
        }
    }

    // The monitor's submenu follows the microphone's items, and is there (and works) without PipeWire too.
    void monitorMenuFollowsThePick_data()
    {
        QTest::addColumn<TrayMenuState>("state");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("toolTip");
        TrayMenuState fresh;
        // The microphone is unsupported here, so the monitor's items must work without it.
        fresh.supported = false;
        fresh.hasMonitor = true;
        fresh.outputs = {"Speakers", "CABLE Input", "耳机 (USB)"};
        const QString tip = QString::fromUtf8(kMonitorToolTip);
        QTest::newRow("none picked") << fresh
                                     << QStringLiteral("> 监听输出 {[x] 不监听 | - | [ ] Speakers | [ ] CABLE Input | "
                                                       "[ ] 耳机 (USB)}")
                                     << tip;
        TrayMenuState picked = fresh;
        picked.monitor = "耳机 (USB)";
        // A picked output that is playing is checked, and the tooltip stays the plain one.
        picked.monitorState = playback::MonitorState::Playing;
        QTest::newRow("headphones") << picked
                                    << QStringLiteral("> 监听输出 {[ ] 不监听 | - | [ ] Speakers | [ ] CABLE Input | "
                                                      "[x] 耳机 (USB)}")
                                    << tip;
        TrayMenuState unplugged = picked;
        unplugged.outputs.pop_back();
        // The picked output is gone from the list, so it is added at the end marked not connected,
        // and the tooltip names it.
        unplugged.monitorState = playback::MonitorState::Missing;
        const QString missing = QString::fromUtf8(kMonitorMissingToolTip).arg(QStringLiteral("耳机 (USB)"));
        QTest::newRow("headphones unplugged")
            << unplugged
            << QStringLiteral("> 监听输出 {[ ] 不监听 | - | [ ] Speakers | [ ] CABLE Input | [x] 耳机 (USB)（未连接）}")
            << missing;
        // Listed again a moment before the library has taken it up: still said to be away.
        TrayMenuState returning = picked;
        // The output is listed again but not yet playing. It carries no not-connected mark, yet
        // the tooltip still calls it missing.
        returning.monitorState = playback::MonitorState::Missing;
        QTest::newRow("headphones listed, not yet playing")
            << returning
            << QStringLiteral("> 监听输出 {[ ] 不监听 | - | [ ] Speakers | [ ] CABLE Input | [x] 耳机 (USB)}")
            << missing;
    }
    void monitorMenuFollowsThePick()
    {
        QFETCH(TrayMenuState, state);
        QFETCH(QString, expected);
        QFETCH(QString, toolTip);
        RecordingHooks recording;
        const std::vector<TrayMenuItem> items = trayMenuItems(state, recording.all());
        // The submenu has a separator of its own and comes before the board's items (a separator, 停止播放, 退出).
        const TrayMenuItem& monitor = items.at(items.size() - 4);
        QCOMPARE(items.at(items.size() - 5).kind, Kind::Separator);
        QCOMPARE(render({monitor}), expected);
        QCOMPARE(QString::fromStdString(monitor.toolTip), toolTip);
        // Running an output's item records its name, and 不监听 records an empty one.
        at(items, QStringLiteral("监听输出/CABLE Input")).run();
        at(items, QStringLiteral("监听输出/不监听")).run();
        QCOMPARE(recording.calls, (QStringList{QStringLiteral("monitor:'CABLE Input'"), QStringLiteral("monitor:''")}));
    }

    // A front end without the microphone's items (Windows): the monitor's submenu first, then the board's own with
    // 显示/隐藏窗口, one separator between.
    void withoutMicrophoneTheMonitorLeads()
    {
        TrayMenuState state;
        // With no microphone items but a monitor, the menu is the monitor submenu, a separator,
        // then the board's items with 显示/隐藏窗口.
        state.hasMicrophone = false;
        state.hasMonitor = true;
        state.outputs = {"Speakers"};
        state.monitor = "Speakers";
        RecordingHooks recording;
        TrayMenuHooks hooks = recording.all();
        // Only this test sets toggleWindow; the item that runs it is third from the end.
        hooks.toggleWindow = [&recording] { recording.calls << QStringLiteral("toggle"); };
        const std::vector<TrayMenuItem> items = trayMenuItems(state, hooks);
        QCOMPARE(render(items),
                 QStringLiteral("> 监听输出 {[ ] 不监听 | - | [x] Speakers}\n-\n显示/隐藏窗口\n停止播放\n退出"));
        items.at(items.size() - 3).run(); // 显示/隐藏窗口
        QCOMPARE(recording.calls, QStringList{QStringLiteral("toggle")});
    }

    void eachItemCallsItsHook_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("call");
        // Switching the on toggle off runs its hook with false, recorded as enabled:0.
        QTest::newRow("switch off") << QStringLiteral("青岚音效 麦克风") << QStringLiteral("enabled:0");
        QTest::newRow("a source by name")
            << QStringLiteral("混入的真实麦克风/USB 耳机") << QStringLiteral("source:'alsa_input.usb-headset'");
        QTest::newRow("the default source")
            << QStringLiteral("混入的真实麦克风/默认麦克风") << QStringLiteral("source:''");
        QTest::newRow("no source") << QStringLiteral("混入的真实麦克风/不混入麦克风") << QStringLiteral("source:none");
        // The unmuted toggle runs its hook with true, recorded as muted:1.
        QTest::newRow("mute") << QStringLiteral("麦克风静音") << QStringLiteral("muted:1");
        QTest::newRow("levels") << QStringLiteral("麦克风音量…") << QStringLiteral("levels");
        QTest::newRow("shortcut") << QStringLiteral("静音快捷键…") << QStringLiteral("askShortcut");
        QTest::newRow("stop playing") << QStringLiteral("停止播放") << QStringLiteral("stop");
        QTest::newRow("quit") << QStringLiteral("退出") << QStringLiteral("quit");
    }
    void eachItemCallsItsHook()
    {
        QFETCH(QString, path);
        QFETCH(QString, call);
        // A default state with the two sources, so every path in the rows exists.
        TrayMenuState state;
        state.sources = kSources;
        RecordingHooks recording;
        const std::vector<TrayMenuItem> items = trayMenuItems(state, recording.all());
        at(items, path).run();
        // Exactly one call is recorded, so an item runs only its own hook.
        QCOMPARE(recording.calls, QStringList{call});
    }

    void qtMenuMirrorsTheItems()
    {
        TrayMenuState state;
        state.supported = false;
        RecordingHooks recording;
        QMenu menu;
        // Filling the same menu three times must pile up neither actions nor submenus.
        for (int refill = 0; refill < 3; ++refill)
            fillTrayMenu(menu, trayMenuItems(state, recording.all()));
        QVERIFY(menu.toolTipsVisible());
        QCOMPARE(menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 1); // refills leave no old submenus
        // With no support, the first action is the microphone toggle: checkable, checked and
        // greyed, with a tooltip giving the reason.
        QAction* mic = menu.actions().at(0);
        QCOMPARE(mic->text(), QString::fromUtf8(kMicrophoneItemText));
        QVERIFY(mic->isCheckable() && mic->isChecked() && !mic->isEnabled());
        QCOMPARE(mic->toolTip(), QString::fromUtf8(kNoMicrophoneReason));
        // The second action opens the sources' submenu.
        QVERIFY(menu.actions().at(1)->menu());

        // A triggered item runs once the menu's own handling is over.
        state.supported = true;
        fillTrayMenu(menu, trayMenuItems(state, recording.all()));
        // Index 2 is the mute toggle. Triggering it records nothing at once because the run is
        // queued, and QTRY_COMPARE spins the event loop until muted:1 arrives.
        menu.actions().at(2)->trigger();
        QVERIFY(recording.calls.isEmpty());
        QTRY_COMPARE(recording.calls, QStringList{QStringLiteral("muted:1")});
    }

    // Each opening refills the menu as the microphones stand then. Qt's bus menu never frees the items of a deleted
    // submenu, so a refill updates the actions there are, adds those it lacks and hides the rest: no action or submenu
    // goes.
    void refillsUpdateTheSameActions_data()
    {
        QTest::addColumn<QList<int>>("openings"); // real microphones present at each opening; -1: no PipeWire
        QTest::newRow("fewer microphones") << QList<int>{3, 1, 0};
        QTest::newRow("more microphones") << QList<int>{0, 1, 3};
        QTest::newRow("back and forth") << QList<int>{0, 3, 0, 3, 2, 0, 2};
        QTest::newRow("PipeWire comes and goes") << QList<int>{-1, 2, -1, 0};
    }
    void refillsUpdateTheSameActions()
    {
        QFETCH(QList<int>, openings);
        const std::vector<playback::RealSource> plugged{kSources[0], kSources[1], {"bluez_input.headset", "蓝牙耳机"}};
        // Builds the state for one opening: -1 means unsupported with no sources, otherwise the
        // first count of the three plugged sources. The built-in source stays picked, so with 0 or
        // 1 present it shows as unplugged.
        auto stateWith = [&plugged](int count) {
            TrayMenuState state;
            state.supported = count >= 0;
            state.settings.source = kSources[1].name; // the built-in one: listed as unplugged where it is missing
            state.sources.assign(plugged.begin(), plugged.begin() + std::max(count, 0));
            return state;
        };
        RecordingHooks recording;
        QMenu menu;
        QList<QAction*> earlier;
        QSet<int> seen;
        for (const int count : openings) {
            const TrayMenuState state = stateWith(count);
            fillTrayMenu(menu, trayMenuItems(state, recording.all()));
            // The filled menu must read exactly as the items it was filled from.
            QCOMPARE(render(menu), render(trayMenuItems(state, recording.all())));
            const QList<QAction*> now = allActions(menu);
            // Actions are hidden, never taken out, so every earlier action is still there.
            for (QAction* action : earlier)
                QVERIFY2(now.contains(action), "an action was taken out of the menu");
            // Actions only accumulate, so once a count has been seen the menu already holds enough
            // for it, and a repeat adds none.
            if (seen.contains(count))
                QCOMPARE(now.size(), earlier.size()); // the same microphones again: no new actions
            seen << count;
            earlier = now;
            // A tooltip says why an item is greyed, and goes with the reason; the board's own items stay usable.
            for (const QAction* action : menu.actions())
                if (!action->isSeparator())
                    QCOMPARE(action->toolTip(), state.supported || action->isEnabled()
                                                    ? action->text()
                                                    : QString::fromUtf8(kNoMicrophoneReason));
        }

        // Every action triggered: those shown run what their item runs now, the hidden ones nothing.
        runAll(trayMenuItems(stateWith(openings.last()), recording.all()));
        const QStringList expected = recording.calls;
        recording.calls.clear();
        for (QAction* action : allActions(menu))
            action->trigger();
        // QTRY_COMPARE waits for the queued runs. A further processEvents and compare makes sure
        // nothing extra arrives late.
        QTRY_COMPARE(recording.calls, expected);
        QCoreApplication::processEvents();
        QCOMPARE(recording.calls, expected);
    }

    void levelsDialogAppliesEachMoveAndKeepsIt()
    {
        QTemporaryDir dir;
        const std::filesystem::path settings = std::filesystem::path(dir.path().toStdString()) / "配置.ini";
        // The effects level is stored as 40 before the microphone starts, and the dialog must show
        // it.
        playback::writeIniValue(settings, playback::kMicrophoneSection, "音效音量", "40");
        LevelsMicrophone api;
        playback::BoardMicrophone mic(api, settings);
        mic.start();
        Program program;
        program.microphone = &mic;
        QWidget window;
        const TrayMenuHooks hooks = trayMenuHooks(window, program);
        hooks.showLevels();
        hooks.showLevels(); // one dialog, raised again
        QCOMPARE(window.findChildren<MicrophoneLevelsDialog*>().size(), 1);
        auto* dialog = window.findChild<MicrophoneLevelsDialog*>();
        auto* voice = dialog->findChild<QSlider*>(QStringLiteral("麦克风音量"));
        auto* effects = dialog->findChild<QSlider*>(QStringLiteral("音效音量"));
        // Voice shows 100 because no voice level was stored.
        QCOMPARE(voice->value(), 100);
        QCOMPARE(effects->value(), 40);
        // Effects may go past 100, up to kMaxMicLevel; the 150 set below is accepted.
        QCOMPARE(effects->maximum(), playback::kMaxMicLevel);

        QTest::keyClick(voice, Qt::Key_PageDown); // one page: 10 %
        // Each move reaches the api at once as a fraction. The voice becomes 100 − 10 = 90, sent
        // as 0.9, and the untouched effects level 40 is sent again as 0.4.
        QCOMPARE(api.voice, 0.9f);
        QCOMPARE(api.effects, 0.4f);
        effects->setValue(150);
        // A slider value of 150 reaches the api as 1.5.
        QCOMPARE(api.effects, 1.5f);
        // Both moves were written to the settings file: read back, the voice is 90 and the effects
        // 150.
        const playback::MicrophoneSettings kept = playback::readMicrophoneSettings(settings);
        QCOMPARE(kept.voiceLevel, 90);
        QCOMPARE(kept.effectsLevel, 150);
    }
};

// QTEST_MAIN builds a QApplication, which QMenu, the sliders and the dialog need.
QTEST_MAIN(TrayMenuTest)
#include "tray_menu_test.moc"
