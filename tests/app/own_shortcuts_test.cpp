// SPDX-License-Identifier: MIT
// The sound buttons' own shortcuts: the capture dialog typed into like a user, the menu's hooks storing and binding
// a combination through the real hotkey table, and the stored combinations bound again at start.
#include "../playback/fake_audio_api.h"
#include "board_microphone.h"
#include "button_menu.h"
#include "desktop_keys.h"
#include "hotkey_table.h"
#include "ini_file.h"
#include "main_window.h"
#include "own_shortcuts.h"
#include "player.h"
#include "shortcut_dialog.h"
#include "shortcut_service.h"
#include "shortcut_service_poll.h"
#include "startup.h"
#include "tray_menu_wiring.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

using namespace app;
using hotkeys::KeyCombination;

namespace {

// One scripted keyboard event for the capture dialog. The modifiers travel with the key itself, so
// a single Click step of K with Ctrl and Alt stands for the whole combination, with no separate
// presses of Ctrl and Alt.
struct KeyStep {
    enum Kind { Press, Release, Click } kind;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
using KeySteps = QList<KeyStep>;

// Feeds the steps in order. A Click sends a press and then a release of the same key with the same
// modifiers, a Press sends only the press, and a Release only the release, so a row can leave a
// key down or let go of a key it never pressed.
void type(QWidget* target, const KeySteps& steps)
{
    for (const KeyStep& s : steps) {
        if (s.kind != KeyStep::Release)
            QTest::keyPress(target, s.key, s.modifiers);
        if (s.kind != KeyStep::Press)
            QTest::keyRelease(target, s.key, s.modifiers);
    }
}

// The keyboard as the test holds it down.
class HeldKeys final : public hotkeys::KeyboardState {
public:
    // The service reads the keyboard through this. It hands back whatever hold() last set, so each
    // poll sees exactly the keys the current step holds.
    void readSnapshot(hotkeys::KeyStateSnapshot& snapshot) override { snapshot = m_state; }
    void hold(std::initializer_list<int> keys)
    {
        // Starting from an empty snapshot drops the keys of the previous hold, so hold({}) lets
        // every key go. Each listed code then gets the one word this fake writes for a held key.
        m_state = {};
        for (int k : keys)
            m_state.setWord(k, static_cast<std::int16_t>(0x8000));
    }

private:
    hotkeys::KeyStateSnapshot m_state;
};

class ManualTimer final : public hotkeys::PollTimer {
public:
    // The interval is ignored and the callback is only stored. The service polls solely when a
    // test calls tick(), so each press happens at a known moment.
    void start(int, std::function<void()> callback) override { tick = std::move(callback); }
    std::function<void()> tick;
};

class ManualTimers final : public hotkeys::PollTimerFactory {
public:
    std::unique_ptr<hotkeys::PollTimer> createPollTimer(int) override
    {
        auto timer = std::make_unique<ManualTimer>();
        // Only the latest timer is remembered, and Board::press ticks that one. A timer the
        // service made earlier is no longer driven once another has been created.
        last = timer.get();
        return timer;
    }
    // Null until the service asks for a timer. press() checks it and then polls nothing, so a
    // press before that produces no streams.
    ManualTimer* last = nullptr;
};

class SynchronousLauncher final : public hotkeys::ActionLauncher {
public:
    // Runs the action at once on the calling thread, so by the time tick() returns the audio calls
    // the hotkey caused are already recorded.
    void launch(const hotkeys::HotkeyAction& action, std::intptr_t id) override { action(id); }
};

// The settings file holds GBK bytes, so expected file contents are built through the same
// conversion and compared byte for byte.
std::string gbk(const char* utf8) { return playback::utf8ToGbk(utf8); }

std::string readFile(const std::filesystem::path& path)
{
    // Binary mode keeps CR LF pairs and GBK bytes exactly as stored, which the byte-for-byte
    // comparisons of the settings file depend on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    // Binary mode writes the CR LF line ends as given, with no translation.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The settings file as a user of the Windows build might bring it: GBK, CR LF, a section of another program.
const std::string kSettings = gbk("[设置]\r\n通道=2\r\n\r\n[窗口]\r\n位置=10,20\r\n");

// The program with a recording audio library and a hotkey table over keys the test holds down.
struct Board {
    RecordingAudio audio;
    playback::Player player{audio};
    // Kept as a raw pointer so press() can still change the held keys after the service takes
    // ownership. Members are built in declaration order, so the keyboard, timers and launcher
    // exist before the service that takes them.
    HeldKeys* keyboard = new HeldKeys; // the service owns it
    ManualTimers timers;
    SynchronousLauncher launcher;
    hotkeys::PollShortcutService service{std::unique_ptr<hotkeys::KeyboardState>(keyboard), timers, &launcher};
    QTemporaryDir dir;
    Program program;
    MainWindow window;

    // Points the program at the fakes and writes the given settings into a fresh file in a
    // temporary directory before the window's events are connected. The window then acts on this
    // program's audio, player and shortcut service.
    explicit Board(const std::string& settings = kSettings)
    {
        program.audio = &audio;
        program.player = &player;
        program.shortcuts = &service;
        program.settingsFile = std::filesystem::path(dir.path().toStdString()) / "配置.ini";
        writeFile(program.settingsFile, settings);
        connectWindowEvents(window, program);
    }

    // The streams a press of keys made (the keyboard is let go afterwards).
    std::vector<std::string> press(std::initializer_list<int> keys)
    {
        // Clearing first means only the calls this press causes are returned.
        audio.calls.clear();
        // One poll with the keys held and one with them released gives the service a whole press
        // and release. The keyboard is left empty for the next press.
        keyboard->hold(keys);
        if (timers.last)
            timers.last->tick();
        keyboard->hold({});
        if (timers.last)
            timers.last->tick();
        return creates();
    }
    // Clears and filters like press(), so the streams a click makes can be compared directly with
    // those a shortcut makes. The button is found by its object name, such as 按钮7.
    std::vector<std::string> click(int button)
    {
        audio.calls.clear();
        window.control<QPushButton>(QStringLiteral("按钮%1").arg(button))->click();
        return creates();
    }
    // Keeps the recorded calls that begin with create(, so other audio calls do not disturb the
    // comparisons.
    std::vector<std::string> creates() const
    {
        std::vector<std::string> found;
        for (const std::string& call : audio.calls)
            if (call.starts_with("create("))
                found.push_back(call);
        return found;
    }
    bool clearItemEnabled(int button)
    {
        // Builds the button's menu afresh from the current program and reads the enabled flag of
        // its item at index 3. The tests treat that item as clearing the button's own combination.
        return buttonMenuItems(button, makeButtonMenuHooks(window, program)).at(3).enabled;
    }
};

// Runs the menu's "设置快捷键…" for button and types steps into the dialog it opens.
void setThroughTheMenu(Board& board, int button, const KeySteps& steps)
{
    // The lambda is queued before setShortcut runs, so it fires once the event loop turns with the
    // capture dialog up. It finds the dialog as the active modal widget and types into it.
    QTimer::singleShot(0, [&steps] {
        auto* dialog = qobject_cast<ShortcutDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        type(dialog, steps);
        // A refused combination leaves the dialog open with its message. Escape then closes it, so
        // nothing is taken for that call.
        if (dialog->isVisible()) // refused: the test's steps end there
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    makeButtonMenuHooks(board.window, board.program).setShortcut(button);
}

// What a call wrote on stderr.
template <class F> std::string stderrOf(F&& f)
{
    // Flushing first keeps earlier buffered output out of the capture. Descriptor 2 is pointed at
    // a new temporary file for the call and restored afterwards, and the file is read back and
    // removed.
    std::fflush(stderr);
    char name[] = "/tmp/qlsfx-stderr-XXXXXX";
    const int file = mkstemp(name);
    const int saved = dup(2);
    dup2(file, 2);
    f();
    // Flushed again before descriptor 2 is restored, so anything the call left in the stdio buffer
    // still lands in the file.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    const std::string text = readFile(name);
    unlink(name);
    return text;
}

// Key codes as the held-key snapshot is indexed. Letters are given as their upper-case characters,
// such as 'K'.
constexpr int kVkAlt = 18, kVkCtrl = 17, kVkShift = 16;

// A microphone that only keeps the mute it was given.
class MuteOnlyMicrophone final : public playback::MicrophoneApi {
public:
    bool micSupported() override { return true; }
    void micSetEnabled(bool) override {}
    void micSetSource(const std::optional<std::string>&) override {}
    // Only the mute flag is kept; the levels are dropped.
    void micSetLevels(float, float, bool m) override { muted = m; }
    std::vector<playback::RealSource> micSources() override { return {}; }
    bool muted = false;
};

// Runs the tray menu's "静音快捷键…" and types steps into the dialog it opens.
void setMuteThroughTheMenu(Board& board, const KeySteps& steps)
{
    // The same queued typing as setThroughTheMenu, here against the dialog the tray menu's mute
    // hook opens.
    QTimer::singleShot(0, [&steps] {
        auto* dialog = qobject_cast<ShortcutDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        type(dialog, steps);
        if (dialog->isVisible())
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    trayMenuHooks(board.window, board.program).askMuteShortcut();
}

} // namespace

// Registers KeyStep with Qt's meta-type system, which the KeySteps column of dialogCaptures_data
// relies on.
Q_DECLARE_METATYPE(KeyStep)

class OwnShortcutsTest : public QObject {
    Q_OBJECT
private slots:
    void dialogCaptures_data();
    void dialogCaptures();
    void menuStoresAndBindsAndClearGivesTheFileBack();
    void storedShortcutsAreBoundAtStartAndBadOnesLeftInTheFile();
    void tooltipsShowTheKeysTheDesktopGave();
    void muteShortcutIsKeptBoundAndSharesNoKey();
};

// Each row gives the steps typed into the dialog for 按钮7 and how the dialog ends. It also gives
// the combination shown or taken, and the message label's text when the dialog stays open.
void OwnShortcutsTest::dialogCaptures_data()
{
    QTest::addColumn<KeySteps>("steps");
    QTest::addColumn<QString>("outcome"); // "accepted", "rejected" or "open"
    QTest::addColumn<QString>("shown");   // the combination on show, or when accepted the one taken
    QTest::addColumn<QString>("message");

    const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    using S = KeyStep;
    QTest::newRow("ctrl+alt+k") << KeySteps{{S::Click, Qt::Key_K, ctrlAlt}} << "accepted"
                                << "Ctrl+Alt+K"
                                << "";
    QTest::newRow("esc cancels") << KeySteps{{S::Click, Qt::Key_Escape, {}}} << "rejected"
                                 << ""
                                 << "";
    // Escape cancels even while K is still down with Ctrl and Alt held.
    QTest::newRow("esc while a key is down")
        << KeySteps{{S::Press, Qt::Key_K, ctrlAlt}, {S::Press, Qt::Key_Escape, ctrlAlt}} << "rejected"
        << ""
        << "";
    // A press alone only shows the combination; it is taken on the key's release.
    QTest::newRow("taken only on release") << KeySteps{{S::Press, Qt::Key_K, ctrlAlt}} << "open"
                                           << "Ctrl+Alt+K"
                                           << "";
    // Releasing a different key from the one pressed takes nothing.
    QTest::newRow("release of another key")
        << KeySteps{{S::Press, Qt::Key_K, ctrlAlt}, {S::Release, Qt::Key_L, ctrlAlt}} << "open"
        << "Ctrl+Alt+K"
        << "";
    // Modifiers alone show with an ellipsis where the key will go, and the dialog keeps waiting.
    QTest::newRow("modifiers alone wait for the key")
        << KeySteps{{S::Press, Qt::Key_Control, {}}, {S::Press, Qt::Key_Shift, Qt::ControlModifier}} << "open"
        << "Ctrl+Shift+…"
        << "";
    QTest::newRow("modifiers then the key")
        << KeySteps{{S::Press, Qt::Key_Control, Qt::ControlModifier}, {S::Click, Qt::Key_F3, Qt::ControlModifier}}
        << "accepted"
        << "Ctrl+F3"
        << "";
    // The refused combination stays on show with a message naming what holds it, and the dialog
    // stays open for another try.
    QTest::newRow("fixed shortcut refused") << KeySteps{{S::Click, Qt::Key_F5, {}}} << "open"
                                            << "F5"
                                            << "F5 已用于 播放 段子笑声，请换一个。";
    QTest::newRow("stop key refused") << KeySteps{{S::Click, Qt::Key_F4, {}}} << "open"
                                      << "F4"
                                      << "F4 已用于 停止播放，请换一个。";
    QTest::newRow("other button's refused") << KeySteps{{S::Click, Qt::Key_J, ctrlAlt}} << "open"
                                            << "Ctrl+Alt+J"
                                            << "Ctrl+Alt+J 已用于 按钮9 羡慕声，请换一个。";
    QTest::newRow("refused, then another")
        << KeySteps{{S::Click, Qt::Key_F5, {}}, {S::Click, Qt::Key_F5, Qt::ShiftModifier}} << "accepted"
        << "Shift+F5"
        << "";
    // Alt+K is 按钮7's own combination, so choosing it again is accepted rather than refused as
    // taken.
    QTest::newRow("its own again") << KeySteps{{S::Click, Qt::Key_K, Qt::AltModifier}} << "accepted"
                                   << "Alt+K"
                                   << "";
    // A key that cannot form a shortcut is shown by its character and refused with a message of
    // its own.
    QTest::newRow("key that cannot be one") << KeySteps{{S::Click, Qt::Key_Odiaeresis, {}}} << "open"
                                            << "Ö"
                                            << "这个键不能用作快捷键，请换一个。";
    // Tab is captured as a key instead of moving focus between the dialog's widgets.
    QTest::newRow("tab is a key, not a move") << KeySteps{{S::Click, Qt::Key_Tab, {}}} << "accepted"
                                              << "Tab"
                                              << "";
    QTest::newRow("keypad") << KeySteps{{S::Click, Qt::Key_7, Qt::KeypadModifier}} << "accepted"
                            << "Num7"
                            << "";
    // The press reports the shifted symbol ! and the release reports 1 with no modifiers. The
    // taken combination is Shift+1, so Shift let go before the key still counts.
    QTest::newRow("shifted digit, shift let go first")
        << KeySteps{{S::Press, Qt::Key_Exclam, Qt::ShiftModifier}, {S::Release, Qt::Key_1, {}}} << "accepted"
        << "Shift+1"
        << "";
}

// Opens a real capture dialog and waits until it is shown so key events reach it. It then types
// the row's steps and reads how the dialog ended.
void OwnShortcutsTest::dialogCaptures()
{
    QFETCH(KeySteps, steps);
    QFETCH(QString, outcome);
    QFETCH(QString, shown);
    QFETCH(QString, message);

    // 按钮9 holds Ctrl+Alt+J; the dialog is for 按钮7, which holds Alt+K.
    Program program;
    program.buttonShortcuts[9] = {'J', hotkeys::kModCtrl | hotkeys::kModAlt};
    program.buttonShortcuts[7] = {'K', hotkeys::kModAlt};
    // The callback's text is what the dialog shows as its message. In every row, an empty text
    // goes with a combination that is accepted.
    ShortcutDialog dialog(QStringLiteral("按钮7 激烈掌声"), [&program](const KeyCombination& c) {
        return QString::fromStdString(shortcutRefusal(program, 7, c));
    });
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    type(&dialog, steps);

    // A dialog still visible counts as open. A closed one is accepted or rejected according to its
    // result.
    const QString result = dialog.isVisible()                     ? QStringLiteral("open")
                           : dialog.result() == QDialog::Accepted ? QStringLiteral("accepted")
                                                                  : QStringLiteral("rejected");
    QCOMPARE(result, outcome);
    // Only an accepted dialog holds a valid combination; a cancelled or still-open one holds none.
    if (outcome == QLatin1String("accepted"))
        QCOMPARE(QString::fromStdString(hotkeys::combinationText(dialog.combination())), shown);
    else
        QVERIFY(!dialog.combination().valid());
    if (outcome == QLatin1String("open")) {
        // The labels are found by object name: one shows the combination, the other the refusal
        // message.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("快捷键组合"))->text(), shown);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("快捷键消息"))->text(), message);
    }
}

void OwnShortcutsTest::menuStoresAndBindsAndClearGivesTheFileBack()
{
    Board board;
    // The create calls a click on 按钮7 makes, exactly one stream, are the yardstick. A shortcut
    // press must make exactly the same ones.
    const auto clipOf7 = board.click(7);
    QCOMPARE(clipOf7.size(), 1u);
    // Without a combination of its own, the button's clear item is greyed.
    QVERIFY(!board.clearItemEnabled(7));

    setThroughTheMenu(board, 7, {{KeyStep::Click, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier}});
    // The combination is stored under the section 快捷键 with the key 按钮7, in the same text the
    // dialog shows.
    QCOMPARE(playback::readIniValue(board.program.settingsFile, "快捷键", "按钮7"), std::string("Ctrl+Alt+K"));
    // The original bytes still open the file. The new section is added after them, leaving the
    // other program's sections and the GBK CR LF text as they were.
    QVERIFY(readFile(board.program.settingsFile).starts_with(kSettings));
    QVERIFY(board.clearItemEnabled(7));
    QCOMPARE(board.press({kVkCtrl, kVkAlt, 'K'}), clipOf7); // the click's very routine
    // Ctrl+K without Alt plays nothing, so a partial match of the modifiers is not enough.
    QVERIFY(board.press({kVkCtrl, 'K'}).empty());           // the modifiers must match

    // Another button cannot have it; the file keeps one line for 按钮7.
    setThroughTheMenu(board, 8, {{KeyStep::Click, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier}});
    // The refusal leaves 按钮8 without a combination and writes no key for it.
    QVERIFY(!board.clearItemEnabled(8));
    QCOMPARE(playback::readIniValue(board.program.settingsFile, "快捷键", "按钮8"), std::string());

    // A new combination replaces the old one, in the table and in the file.
    setThroughTheMenu(board, 7, {{KeyStep::Click, Qt::Key_F11, Qt::ShiftModifier}});
    // Once replaced, the old combination no longer plays anything.
    QVERIFY(board.press({kVkCtrl, kVkAlt, 'K'}).empty());
    QCOMPARE(board.press({kVkShift, 0x7A}), clipOf7);
    // The whole file is the original text plus one section with one line. Replacing rewrote 按钮7's
    // value rather than adding a second line.
    QCOMPARE(readFile(board.program.settingsFile), kSettings + gbk("[快捷键]\r\n按钮7=Shift+F11\r\n"));

    // The freed combination can go to another button.
    setThroughTheMenu(board, 8, {{KeyStep::Click, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier}});
    // Comparing with a click on 按钮8 shows the freed combination now plays that button's routine.
    QCOMPARE(board.press({kVkCtrl, kVkAlt, 'K'}), board.click(8));

    makeButtonMenuHooks(board.window, board.program).clearShortcut(7);
    makeButtonMenuHooks(board.window, board.program).clearShortcut(8);
    QVERIFY(board.press({kVkShift, 0x7A}).empty());
    QVERIFY(board.press({kVkCtrl, kVkAlt, 'K'}).empty());
    QVERIFY(!board.clearItemEnabled(7));
    // With both combinations cleared, the file is byte for byte what it was before, so the emptied
    // section goes too.
    QCOMPARE(readFile(board.program.settingsFile), kSettings);
}

void OwnShortcutsTest::storedShortcutsAreBoundAtStartAndBadOnesLeftInTheFile()
{
    // The stored lines cover lower-case text, an unknown key name, a fixed key, a second spelling
    // of 按钮7's combination, a keypad key and an empty value.
    const std::string settings = kSettings + gbk("[快捷键]\r\n按钮7=ctrl+alt+k\r\n按钮8=Ctrl+Alt+Bogus\r\n按钮9=F5\r\n"
                                                 "按钮10=Alt+Ctrl+K\r\n按钮11=Shift+Num7\r\n按钮12=\r\n");
    Board board(settings);
    // Loading reports its refusals on stderr, captured here. bindShortcuts then puts what was
    // loaded into the hotkey table.
    std::string errors = stderrOf([&] { loadOwnShortcuts(board.program); });
    bindShortcuts(board.program);

    // The lower-case ctrl+alt+k was accepted: the press plays 按钮7's routine.
    QCOMPARE(board.press({kVkCtrl, kVkAlt, 'K'}), board.click(7));
    QCOMPARE(board.press({kVkShift, 0x67}), board.click(11));
    // Only the two accepted combinations reach the table. The refused lines and the empty one are
    // not bound.
    QCOMPARE(board.service.table().entries().size(), 2u);
    QVERIFY(board.clearItemEnabled(11));
    QVERIFY(!board.clearItemEnabled(9));
    // Loading leaves the file untouched, refused lines included.
    QCOMPARE(readFile(board.program.settingsFile), settings);

    // One line for each entry left unbound, naming it and why.
    const QStringList lines = QString::fromStdString(errors).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // There are three lines for the three refused entries; the empty 按钮12 adds none.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].contains(QStringLiteral("按钮8=Ctrl+Alt+Bogus")), qPrintable(lines[0]));
    QVERIFY2(lines[1].contains(QStringLiteral("F5 已用于 播放 段子笑声")), qPrintable(lines[1]));
    // Alt+Ctrl+K is refused as the combination 按钮7 already holds, whatever order its modifiers
    // were written in.
    QVERIFY2(lines[2].contains(QStringLiteral("Ctrl+Alt+K 已用于 按钮7 激烈掌声")), qPrintable(lines[2]));
}

void OwnShortcutsTest::muteShortcutIsKeptBoundAndSharesNoKey()
{
    // Stored on a key that a button holds: left out at start, with one line, and left in the file.
    Board board(kSettings + gbk("[快捷键]\r\n按钮7=Ctrl+Alt+K\r\n麦克风静音=Ctrl+Alt+K\r\n"));
    MuteOnlyMicrophone api;
    // The board microphone is built over the fake api and the board's settings file, and the
    // program is pointed at it before loading.
    playback::BoardMicrophone mic(api, board.program.settingsFile);
    board.program.microphone = &mic;
    const std::string errors = stderrOf([&] { loadOwnShortcuts(board.program); });
    QVERIFY2(errors.find("麦克风静音=Ctrl+Alt+K ignored: Ctrl+Alt+K 已用于 按钮7") != std::string::npos,
             errors.c_str());
    // The refused mute combination leaves the program without one.
    QVERIFY(!board.program.muteShortcut.valid());
    clearButtonShortcut(board.program, 7);

    // F5 is refused, a free key is taken, kept beside the buttons' keys, and each press toggles the mute.
    setMuteThroughTheMenu(board, {{KeyStep::Click, Qt::Key_F5, Qt::NoModifier}});
    // F5 is refused for the mute as well, so still no mute combination is set.
    QVERIFY(!board.program.muteShortcut.valid());
    setMuteThroughTheMenu(board, {{KeyStep::Click, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier}});
    QCOMPARE(playback::readIniValue(board.program.settingsFile, "快捷键", "麦克风静音"), std::string("Ctrl+Alt+M"));
    // Each press goes through the same polling path as a button's. The first one mutes both the
    // api and the microphone's settings, and the second unmutes the api.
    board.press({kVkCtrl, kVkAlt, 'M'});
    QVERIFY(api.muted && mic.settings().muted);
    board.press({kVkCtrl, kVkAlt, 'M'});
    QVERIFY(!api.muted);

    // A sound button cannot have the mute's key.
    QCOMPARE(shortcutRefusal(board.program, 8, hotkeys::parseCombination("Ctrl+Alt+M")),
             std::string("Ctrl+Alt+M 已用于 麦克风静音/取消静音"));

    // Clearing drops the binding, so a further press leaves the mute off, and it removes the
    // stored key.
    trayMenuHooks(board.window, board.program).clearMuteShortcut();
    board.press({kVkCtrl, kVkAlt, 'M'});
    QVERIFY(!api.muted);
    QCOMPARE(playback::readIniValue(board.program.settingsFile, "快捷键", "麦克风静音"), std::string());
}

void OwnShortcutsTest::tooltipsShowTheKeysTheDesktopGave()
{
    Board board;
    // 按钮7 gets a combination of its own before the tooltips are shown.
    board.program.buttonShortcuts[7] = hotkeys::parseCombination("Ctrl+Alt+K");
    auto tooltip = [&board](const char* control) {
        return board.window.control<QPushButton>(QString::fromUtf8(control))->toolTip();
    };
    const QString none = QStringLiteral("桌面没有给它分配快捷键（可在桌面的快捷键设置里分配）");
    // (keys the desktop reported, control, tooltip); no keys: no desktop has a say, the captions tell.
    const hotkeys::DesktopKeys given{
        {"play-clip-1", "F5"}, {"play-clip-2", ""}, {"stop", "Ctrl+F4"}, {"play-button-7", "Meta+K"}};
    const struct {
        hotkeys::DesktopKeys keys;
        const char* control;
        QString tooltip;
    } cases[] = {
        {given, "按钮1", QStringLiteral("快捷键（桌面分配）：F5")},
        {given, "按钮2", none},
        {given, "按钮3", none}, // asked for, not in the desktop's answer
        {given, "按钮6", QString()},
        {given, "按钮7", QStringLiteral("快捷键（桌面分配）：Meta+K")},
        {given, "超级按钮1", QStringLiteral("快捷键（桌面分配）：Ctrl+F4")},
        {{}, "按钮1", QString()},
        {{}, "超级按钮1", QString()},
    };
    // The same board is reused. Each case shows its keys over whatever the previous case left, and
    // the tooltip is checked right after.
    for (const auto& c : cases) {
        showDesktopKeys(board.window, board.program, c.keys);
        QCOMPARE(tooltip(c.control), c.tooltip);
    }
}

// QTEST_MAIN builds a QApplication, which the dialogs, windows and key events need.
QTEST_MAIN(OwnShortcutsTest)
#include "own_shortcuts_test.moc"
