// SPDX-License-Identifier: MIT
// The context menu of the sound buttons: which items apply, and a right click on a real button opening it.
#include "button_menu.h"
#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <vector>

using namespace app;

namespace {

// Hooks that note each call as "name:button"; own says which buttons have their own sound and shortcut.
struct RecordingHooks {
    QStringList calls;
    std::vector<int> ownSounds, ownShortcuts;

    ButtonMenuHooks all()
    {
        ButtonMenuHooks hooks;
        auto note = [this](const char* name) {
            return [this, name](int button) { calls << QStringLiteral("%1:%2").arg(QLatin1String(name)).arg(button); };
        };
        hooks.chooseSound = note("chooseSound");
        hooks.restoreSound = note("restoreSound");
        hooks.setShortcut = note("setShortcut");
        hooks.clearShortcut = note("clearShortcut");
        hooks.hasOwnSound = [this](int b) {
            return std::find(ownSounds.begin(), ownSounds.end(), b) != ownSounds.end();
        };
        hooks.hasOwnShortcut = [this](int b) {
            return std::find(ownShortcuts.begin(), ownShortcuts.end(), b) != ownShortcuts.end();
        };
        return hooks;
    }
};

const QStringList kItemTexts{QStringLiteral("更换音效…"), QStringLiteral("恢复默认音效"), QStringLiteral("设置快捷键…"),
                             QStringLiteral("清除快捷键")};

} // namespace

class ButtonMenuTest : public QObject {
    Q_OBJECT
private slots:
    void itemsApply_data();
    void itemsApply();
    void rightClickOpensTheMenuAndItsItemRunsForThatButton();
};

void ButtonMenuTest::itemsApply_data()
{
    QTest::addColumn<QString>("hooks"); // which hooks exist: s = sound pair, k = shortcut pair
    QTest::addColumn<bool>("ownSound");
    QTest::addColumn<bool>("ownShortcut");
    QTest::addColumn<QString>("enabled"); // one character per item
    QTest::newRow("no hooks") << "" << true << true << "0000";
    QTest::newRow("sounds only, built-in clip") << "s" << false << false << "1000";
    QTest::newRow("sounds only, own clip") << "s" << true << false << "1100";
    QTest::newRow("shortcuts only, none of the user's") << "k" << false << false << "0010";
    QTest::newRow("shortcuts only, one of the user's") << "k" << false << true << "0011";
    QTest::newRow("everything, both own") << "sk" << true << true << "1111";
}

void ButtonMenuTest::itemsApply()
{
    QFETCH(QString, hooks);
    QFETCH(bool, ownSound);
    QFETCH(bool, ownShortcut);
    QFETCH(QString, enabled);
    RecordingHooks recording;
    if (ownSound)
        recording.ownSounds = {7};
    if (ownShortcut)
        recording.ownShortcuts = {7};
    ButtonMenuHooks h = recording.all();
    if (!hooks.contains(QLatin1Char('s')))
        h.chooseSound = h.restoreSound = nullptr;
    if (!hooks.contains(QLatin1Char('k')))
        h.setShortcut = h.clearShortcut = nullptr;

    const std::vector<ButtonMenuItem> items = buttonMenuItems(7, h);
    QStringList texts, states;
    for (const ButtonMenuItem& item : items) {
        texts << item.text;
        states << (item.enabled ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(bool(item.run), item.enabled);
        if (item.run)
            item.run();
    }
    QCOMPARE(texts, kItemTexts);
    QCOMPARE(states.join(QString()), enabled);
    // Another button's state does not leak into this one's menu.
    if (ownSound || ownShortcut)
        QCOMPARE(buttonMenuItems(8, h)[1].enabled || buttonMenuItems(8, h)[3].enabled, false);
    for (const QString& call : recording.calls)
        QVERIFY2(call.endsWith(QLatin1String(":7")), qPrintable(call));
}

void ButtonMenuTest::rightClickOpensTheMenuAndItsItemRunsForThatButton()
{
    MainWindow window;
    RecordingHooks recording;
    recording.ownSounds = {7};
    ButtonMenuHooks hooks = recording.all();
    hooks.setShortcut = hooks.clearShortcut = nullptr;
    installButtonMenus(window, hooks);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* button = window.control<QPushButton>(QStringLiteral("按钮7"));
    QVERIFY(button->isVisible());
    const QPoint at = button->mapTo(&window, button->rect().center());
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, at);

    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = window.findChild<QMenu*>(QStringLiteral("按钮菜单"))) && menu->isVisible());
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    QCOMPARE(texts, kItemTexts);
    QVERIFY(menu->actions()[1]->isEnabled());
    QVERIFY(!menu->actions()[2]->isEnabled()); // no shortcut hooks given

    menu->actions()[1]->trigger();
    QTRY_COMPARE(recording.calls, QStringList{QStringLiteral("restoreSound:7")});
    menu->close();
    QTRY_VERIFY(!window.findChild<QMenu*>(QStringLiteral("按钮菜单")));
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ButtonMenuTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "button_menu_test.moc"
