// SPDX-License-Identifier: MIT
// The context menu of the sound buttons: which items apply, and a right click on a real button opening it; own
// sounds chosen through its dialog or dropped on a button, refused, restored, and gone from the disk.
#include "audio_api.h"
#include "button_menu.h"
#include "button_sounds.h"
#include "main_window.h"
#include "own_sounds.h"
#include "player.h"
#include "startup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

#include <filesystem>
#include <vector>

using namespace app;

namespace {

// Hooks that note each call as "name:button"; own says which buttons have their own sound and shortcut.
struct RecordingHooks {
    // Each hook call appends one entry in call order, so a test can check both which hooks ran and
    // for which button; entries are never removed here.
    QStringList calls;
    std::vector<int> ownSounds, ownShortcuts;

    // Builds a fresh set of hooks on each call; every lambda captures this, so the RecordingHooks
    // must outlive the returned hooks and any menu built from them.
    ButtonMenuHooks all()
    {
        ButtonMenuHooks hooks;
        // note returns a hook recording the given name; name is kept as a pointer, which the
        // string literals passed below outlive.
        auto note = [this](const char* name) {
            return [this, name](int button) { calls << QStringLiteral("%1:%2").arg(QLatin1String(name)).arg(button); };
        };
        hooks.chooseSound = note("chooseSound");
        hooks.restoreSound = note("restoreSound");
        hooks.setShortcut = note("setShortcut");
        hooks.clearShortcut = note("clearShortcut");
        // A button counts as having its own sound when its number appears in ownSounds; the linear
        // search means duplicates change nothing.
        hooks.hasOwnSound = [this](int b) {
            return std::find(ownSounds.begin(), ownSounds.end(), b) != ownSounds.end();
        };
        hooks.hasOwnShortcut = [this](int b) {
            return std::find(ownShortcuts.begin(), ownShortcuts.end(), b) != ownShortcuts.end();
        };
        return hooks;
    }
};

// Notes the streams the player asks for: "file:<path>" for a sound file, "clip" for a built-in one.
class StreamLog final : public playback::AudioApi {
public:
    // One entry per streamCreateFile call, in order; the handle returned is the entry count after
    // the push, so the first stream is 1 and a found file never gets 0.
    QStringList made;

    int getDeviceInfo(std::uint32_t, QlDeviceInfo*) override { return 0; }
    int init(playback::DeviceNumber, std::uint32_t, std::uint32_t, void*, const void*) override { return 1; }
    int free() override { return 1; }
    playback::StreamHandle streamCreateFile(int mem, const void* file, std::uint64_t, std::uint64_t,
                                            std::uint32_t) override
    {
        // mem zero means file points at a UTF-8 path; otherwise the call is for in-memory data and
        // is logged as a clip.
        const QString path = mem == 0 ? QString::fromUtf8(static_cast<const char*>(file)) : QString();
        made << (mem == 0 ? QStringLiteral("file:") + path : QStringLiteral("clip"));
        // Like the library: no stream of a file that is not there.
        return mem == 0 && !QFile::exists(path) ? 0 : static_cast<playback::StreamHandle>(made.size());
    }
    int channelPlay(playback::StreamHandle, int) override { return 1; }
    int channelStop(playback::StreamHandle) override { return 1; }
    int streamFree(playback::StreamHandle) override { return 1; }
    int channelSetAttribute(playback::StreamHandle, std::uint32_t, float) override { return 1; }
};

// A disk that stops answering, mounted for one test: the fault tests' FUSE file system, whose opens and reads wait
// while hold() is in force.
struct SlowDisk {
    // dir holds the source folder with the real files, the disk mount point and the delays control
    // file; the destructor body unmounts before the members, and with them dir, are destroyed.
    QTemporaryDir dir;
    QProcess fs;

    // Zero delays are written before the file system starts, so it begins answering; it gets
    // source, control file and mount point as arguments, and mounts on its own time, which is why
    // tests poll mounted().
    SlowDisk()
    {
        QDir(dir.path()).mkpath(QStringLiteral("source"));
        QDir(dir.path()).mkpath(QStringLiteral("disk"));
        answer();
        fs.start(QStringLiteral(QL_SLOW_FS), {source(), control(), disk()});
    }
    // The hold is released first so unmounting and terminating do not wait on a stalled operation;
    // -z detaches lazily even if the mount is still busy.
    ~SlowDisk()
    {
        answer();
        QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), QStringLiteral("-z"), disk()});
        fs.terminate();
        fs.waitForFinished();
    }
    // The mount point is matched as a space-delimited field of /proc/self/mounts; the surrounding
    // spaces keep a longer path with the same prefix from matching.
    bool mounted() const
    {
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        return mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains((" " + disk() + " ").toUtf8());
    }
    QString source() const { return dir.filePath(QStringLiteral("source")); }
    QString disk() const { return dir.filePath(QStringLiteral("disk")); }
    QString control() const { return dir.filePath(QStringLiteral("delays")); }
    // Overwrites the control file; if it cannot be opened, the delays stay as they were and
    // nothing reports it.
    void setDelays(const char* delays) const
    {
        QFile file(control());
        if (file.open(QIODevice::WriteOnly))
            file.write(delays);
    }
    // Both fields at -1 keep opens and reads waiting; answer() puts both back to 0.
    void hold() const { setDelays("-1 -1\n"); }
    void answer() const { setDelays("0 0\n"); }
};

// A 16-bit mono PCM WAV of a short ramp.
QByteArray wav()
{
    // 800 samples of i*300, each stored little-endian in two bytes, 1600 bytes in all; sample 1 is
    // 300 = 0x012C, written 0x2C then 0x01. Values above 65535 keep only their low 16 bits, so the
    // ramp wraps.
    QByteArray data;
    for (int i = 0; i < 800; ++i) {
        data.append(static_cast<char>((i * 300) & 0xFF));
        data.append(static_cast<char>(((i * 300) >> 8) & 0xFF));
    }
    // Writes the low bytes of v, least significant first, e.g. le(16, 4) gives 0x10 0x00 0x00
    // 0x00.
    auto le = [](quint32 v, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        return out;
    };
    // The RIFF size is 36 plus the data length: the 4-byte WAVE tag, the 24-byte fmt chunk and the
    // 8-byte data header. The fmt fields are format 1, one channel, 8000 Hz, 16000 bytes per
    // second (8000 × 2), block align 2 and 16 bits per sample.
    return "RIFF" + le(36 + data.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
           le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(data.size(), 4) + data;
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed open is recorded against the running test but returns only from this helper, so the
    // caller carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The window wired as the program wires it, over a settings file and sound files in a folder of its own.
struct OwnSoundWindow {
    // Members are built in declaration order: dir first, so that settings() can name a file inside
    // it, then audio before the player that takes it, then sounds over that settings file.
    // Destruction runs in reverse, so the window goes before program, sounds, player and audio.
    QTemporaryDir dir;
    StreamLog audio;
    playback::Player player{audio};
    playback::ButtonSounds sounds{settings()};
    Program program;
    MainWindow window;

    // The Program gets pointers to this object's members, then events and own sounds are wired
    // before the window shows, so those pointers stay valid only while this object lives.
    OwnSoundWindow()
    {
        program.audio = &audio;
        program.player = &player;
        program.settingsFile = settings();
        program.buttonSounds = &sounds;
        connectWindowEvents(window, program);
        setUpOwnSounds(window, program);
        window.show();
    }
    // The non-ASCII file name makes the path go through std::string and std::filesystem with
    // multibyte characters.
    std::filesystem::path settings() const { return std::filesystem::path(dir.path().toStdString()) / "配置.ini"; }
    QString file(const QString& name) const { return dir.filePath(name); }
    QPushButton* button(int n) const { return window.control<QPushButton>(QStringLiteral("按钮%1").arg(n)); }

    // Right-clicks button n and picks the menu item that reads text.
    void pick(int n, const QString& text)
    {
        QPushButton* b = button(n);
        // The click goes to the window's native handle at the button centre mapped into window
        // coordinates, so it travels the route of a real right click rather than being sent to the
        // button directly.
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, b->mapTo(&window, b->rect().center()));
        QMenu* menu = nullptr;
        // QTRY polls until the menu, found by object name, exists and is visible; the assignment
        // inside the condition keeps the pointer for the loop.
        QTRY_VERIFY((menu = window.findChild<QMenu*>(QStringLiteral("按钮菜单"))) && menu->isVisible());
        // Every action whose text matches must be enabled and is triggered; if none matches,
        // nothing runs and no check fails here.
        for (QAction* action : menu->actions())
            if (action->text() == text) {
                QVERIFY(action->isEnabled());
                action->trigger();
            }
        menu->close();
    }

    // Types path into the open sound dialog and presses Enter.
    void answerDialog(const QString& path)
    {
        QFileDialog* dialog = nullptr;
        // The dialog is looked up by object name and polled for, since it opens after the menu
        // item runs.
        QTRY_VERIFY((dialog = window.findChild<QFileDialog*>(QStringLiteral("音效文件对话框"))) && dialog->isVisible());
        // The first name filter must include *.opus.
        QVERIFY(dialog->nameFilters().front().contains(QLatin1String("*.opus")));
        // The file-name field is found by its object name inside the dialog; QVERIFY stops the
        // helper if it is not there.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
        // Waits until the dialog object is gone, not merely hidden, before the test checks the
        // result.
        QTRY_VERIFY(!window.findChild<QFileDialog*>(QStringLiteral("音效文件对话框")));
    }
};

// Texts in the order both buttonMenuItems and the live menu must give them; index 1 is the restore
// item and index 3 the clear item, as the tests index them.
const QStringList kItemTexts{QStringLiteral("更换音效…"), QStringLiteral("恢复默认音效"), QStringLiteral("设置快捷键…"),
                             QStringLiteral("清除快捷键")};

} // namespace

class ButtonMenuTest : public QObject {
    Q_OBJECT
private slots:
    void itemsApply_data();
    void itemsApply();
    void rightClickOpensTheMenuAndItsItemRunsForThatButton();
    void soundChosenInTheDialogPlaysAndIsRestored();
    void fileThatIsNotAudioIsRefusedWithAMessage();
    void droppedFileGoesOnTheButton();
    void droppedLinkThatNamesNoFileIsRefused_data();
    void droppedLinkThatNamesNoFileIsRefused();
    void namesWithMarkupAreShownAsTheyAre();
    void fileGoneAtStartLeavesTheButtonSilentWithTheReason();
    void fileOnADiskThatHangsHoldsUpNothingAndTheTooltipSaysWhy();
};

void ButtonMenuTest::itemsApply_data()
{
    QTest::addColumn<QString>("hooks"); // which hooks exist: s = sound pair, k = shortcut pair
    QTest::addColumn<bool>("ownSound");
    QTest::addColumn<bool>("ownShortcut");
    QTest::addColumn<QString>("enabled"); // one character per item
    // With no hooks every item is disabled, even though the button owns both a sound and a
    // shortcut.
    QTest::newRow("no hooks") << "" << true << true << "0000";
    // Choosing needs only the hooks, while restoring needs an own sound, so the built-in clip
    // gives 1000 and an own one 1100; shortcuts follow the same rule.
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
    // Only button 7 is marked as owning a sound or shortcut, and only when the row asks for it.
    RecordingHooks recording;
    if (ownSound)
        recording.ownSounds = {7};
    if (ownShortcut)
        recording.ownShortcuts = {7};
    ButtonMenuHooks h = recording.all();
    // Setting a pair to nullptr leaves its std::function empty, which is how a missing hook pair
    // is expressed.
    if (!hooks.contains(QLatin1Char('s')))
        h.chooseSound = h.restoreSound = nullptr;
    if (!hooks.contains(QLatin1Char('k')))
        h.setShortcut = h.clearShortcut = nullptr;

    const std::vector<ButtonMenuItem> items = buttonMenuItems(7, h);
    QStringList texts, states;
    for (const ButtonMenuItem& item : items) {
        texts << QString::fromStdString(item.text);
        states << (item.enabled ? QStringLiteral("1") : QStringLiteral("0"));
        // An item is enabled exactly when it carries a runnable action; each enabled one is run,
        // and its recorded call is checked below.
        QCOMPARE(bool(item.run), item.enabled);
        if (item.run)
            item.run();
    }
    QCOMPARE(texts, kItemTexts);
    QCOMPARE(states.join(QString()), enabled);
    // Another button's state does not leak into this one's menu.
    if (ownSound || ownShortcut)
        QCOMPARE(buttonMenuItems(8, h)[1].enabled || buttonMenuItems(8, h)[3].enabled, false);
    // Every recorded call must name button 7, so a hook handed another number fails here with the
    // call shown.
    for (const QString& call : recording.calls)
        QVERIFY2(call.endsWith(QLatin1String(":7")), qPrintable(call));
}

void ButtonMenuTest::rightClickOpensTheMenuAndItsItemRunsForThatButton()
{
    MainWindow window;
    RecordingHooks recording;
    recording.ownSounds = {7};
    ButtonMenuHooks hooks = recording.all();
    // Only the sound pair is given, with button 7 owning a sound, so restore is enabled and the
    // shortcut items are not.
    hooks.setShortcut = hooks.clearShortcut = nullptr;
    installButtonMenus(window, hooks);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* button = window.control<QPushButton>(QStringLiteral("按钮7"));
    QVERIFY(button->isVisible());
    const QPoint at = button->mapTo(&window, button->rect().center());
    // A real right click through the window's native handle, at the button centre in window
    // coordinates.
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
    // QTRY polls, so the check holds whether the hook runs inside trigger or later from the event
    // loop.
    QTRY_COMPARE(recording.calls, QStringList{QStringLiteral("restoreSound:7")});
    menu->close();
    // After closing, the menu must be gone as an object, so the next right click builds a new one.
    QTRY_VERIFY(!window.findChild<QMenu*>(QStringLiteral("按钮菜单")));
}

void ButtonMenuTest::soundChosenInTheDialogPlaysAndIsRestored()
{
    OwnSoundWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // Written after the window is built, into the same temporary folder that holds the settings
    // file.
    write(w.file(QStringLiteral("笑声.wav")), wav());
    // Kept to show that choosing a sound leaves the button's caption alone and changes only its
    // tooltip.
    const QString caption = w.button(7)->text();

    w.pick(7, QStringLiteral("更换音效…"));
    w.answerDialog(w.file(QStringLiteral("笑声.wav")));
    // The tooltip shows the file name alone, without its folder.
    QCOMPARE(w.button(7)->toolTip(), QStringLiteral("笑声.wav"));
    QCOMPARE(w.button(7)->text(), caption);
    QCOMPARE(ownSoundFile(w.program, 7), w.file(QStringLiteral("笑声.wav")));
    // Button 8 has no own sound, so ownSoundFile gives an empty string.
    QCOMPARE(ownSoundFile(w.program, 8), QString());
    w.button(7)->click();
    // The one stream asked for is the chosen file's path, not the built-in clip.
    QTRY_COMPARE(w.audio.made, QStringList{QStringLiteral("file:") + w.file(QStringLiteral("笑声.wav"))});

    // A program started afresh finds the choice.
    playback::ButtonSounds restarted(w.settings());
    restarted.load(90);
    // value_or turns a missing entry into an empty path, which fails the comparison.
    QCOMPARE(QString::fromStdString(restarted.ownSound(7).value_or("").string()), w.file(QStringLiteral("笑声.wav")));

    w.pick(7, QStringLiteral("恢复默认音效"));
    // Polled, since the restore may take effect after the menu closes; afterwards the tooltip is
    // cleared and a click asks for the clip again.
    QTRY_VERIFY(!w.sounds.ownSound(7));
    QCOMPARE(w.button(7)->toolTip(), QString());
    w.button(7)->click();
    QCOMPARE(w.audio.made.last(), QStringLiteral("clip"));
}

void ButtonMenuTest::fileThatIsNotAudioIsRefusedWithAMessage()
{
    OwnSoundWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // An audio extension over text content, so the refusal has to come from reading the file.
    write(w.file(QStringLiteral("notes.mp3")), "just text\n");

    w.pick(3, QStringLiteral("更换音效…"));
    w.answerDialog(w.file(QStringLiteral("notes.mp3")));

    QMessageBox* box = nullptr;
    // The message box is found by object name and must name the refused file.
    QTRY_VERIFY((box = w.window.findChild<QMessageBox*>(QStringLiteral("音效提示"))) && box->isVisible());
    QVERIFY2(box->text().contains(QLatin1String("notes.mp3")), qPrintable(box->text()));
    box->accept();
    QVERIFY(!w.sounds.ownSound(3));
    // No settings file is created, so a refused choice writes nothing.
    QVERIFY(!QFile::exists(QString::fromStdString(w.settings().string())));
}

void ButtonMenuTest::droppedFileGoesOnTheButton()
{
    OwnSoundWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    write(w.file(QStringLiteral("a.wav")), wav());
    QMimeData one, two;
    one.setUrls({QUrl::fromLocalFile(w.file(QStringLiteral("a.wav")))});
    // b.wav is never written; the two-link data is offered only to check the drag entry.
    two.setUrls({QUrl::fromLocalFile(w.file(QStringLiteral("a.wav"))), QUrl::fromLocalFile(w.file("b.wav"))});
    QPushButton* target = w.button(8);
    // Centre in the button's own coordinates, which is what events sent straight to the button
    // expect.
    const QPoint at = target->rect().center();

    QDragEnterEvent refused(at, Qt::CopyAction, &two, Qt::LeftButton, {});
    QApplication::sendEvent(target, &refused);
    QVERIFY(!refused.isAccepted()); // two files: which one?

    QDragEnterEvent enter(at, Qt::CopyAction, &one, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    // QDropEvent takes a QPointF where QDragEnterEvent takes a QPoint.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &one, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);

    // The drop alone stores the sound, with no dialog, under the file's full path.
    QCOMPARE(w.sounds.ownSound(8).value_or("").string(), w.file(QStringLiteral("a.wav")).toStdString());
    QCOMPARE(target->toolTip(), QStringLiteral("a.wav"));
}

void ButtonMenuTest::droppedLinkThatNamesNoFileIsRefused_data()
{
    QTest::addColumn<QString>("link");
    // Each link is a file: URL that names no usable absolute file: an empty path, only a query or
    // a fragment, a relative path, or the root folder.
    QTest::newRow("no path") << "file:";
    QTest::newRow("no path, a query") << "file:?x";
    QTest::newRow("no path, a fragment") << "file:#x";
    QTest::newRow("relative path") << "file:a.wav";
    QTest::newRow("a folder") << "file:///";
}

void ButtonMenuTest::droppedLinkThatNamesNoFileIsRefused()
{
    QFETCH(QString, link);
    OwnSoundWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    write(w.file(QStringLiteral("a.wav")), wav());
    QVERIFY(QDir::setCurrent(w.dir.path())); // a relative path must not be taken against the current folder
    QMimeData data;
    // The raw text/uri-list bytes are set, with the list's CRLF line end, so the link arrives as
    // exactly these bytes.
    data.setData(QStringLiteral("text/uri-list"), link.toUtf8() + "\r\n");
    QPushButton* target = w.button(3);
    const QPoint at = target->rect().center();

    // The drag entry's acceptance is not checked; the outcome that counts is the drop's message
    // with nothing stored.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);

    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = w.window.findChild<QMessageBox*>(QStringLiteral("音效提示"))) && box->isVisible());
    box->accept();
    QVERIFY(!w.sounds.ownSound(3));
    QCOMPARE(target->toolTip(), QString());
    QVERIFY(!QFile::exists(QString::fromStdString(w.settings().string())));
}

void ButtonMenuTest::namesWithMarkupAreShownAsTheyAre()
{
    OwnSoundWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // The name holds a tag and an entity; read as rich text it would lose the tag and turn the
    // entity into an ampersand, and shown() would no longer give the name back.
    const QString sound = QStringLiteral("<b>x &amp; y.wav");
    const QString text = QStringLiteral("<i>y.mp3");
    write(w.file(sound), wav());
    write(w.file(text), "just text\n");
    // What a label or tooltip shows of a text: markup when Qt takes it for rich text.
    auto shown = [](const QString& label) {
        QTextDocument document;
        if (Qt::mightBeRichText(label))
            document.setHtml(label);
        else
            document.setPlainText(label);
        return document.toPlainText();
    };

    // applyOwnSound and refreshSoundButton are called directly, without the menu or dialog.
    applyOwnSound(w.window, w.program, 4, w.file(sound).toStdString());
    QCOMPARE(shown(w.button(4)->toolTip()), sound);
    // With the file moved away, the refreshed tooltip gains a reason after a newline, and its
    // first line must still be the name exactly as written.
    QVERIFY(QFile::rename(w.file(sound), w.file(QStringLiteral("moved.wav"))));
    refreshSoundButton(w.window, w.program, 4);
    QTRY_VERIFY2(shown(w.button(4)->toolTip()).startsWith(sound + QLatin1Char('\n')),
                 qPrintable(w.button(4)->toolTip()));

    // A text file under an .mp3 name is refused; the message label must be in plain-text format
    // and contain the name verbatim.
    applyOwnSound(w.window, w.program, 5, w.file(text).toStdString());
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = w.window.findChild<QMessageBox*>(QStringLiteral("音效提示"))) && box->isVisible());
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY2(label->text().contains(text), qPrintable(label->text()));
    box->accept();
}

void ButtonMenuTest::fileGoneAtStartLeavesTheButtonSilentWithTheReason()
{
    {
        // Objects declared after w in this block are destroyed before it, so the second window
        // stops using w's audio and player before they go.
        OwnSoundWindow w;
        write(w.file(QStringLiteral("a.wav")), wav());
        // choose stores the sound directly, with no menu, and reports no problem while the file
        // exists.
        QCOMPARE(w.sounds.choose(5, w.file(QStringLiteral("a.wav")).toStdString()), playback::SoundFileProblem::None);
        QVERIFY(QFile::rename(w.file(QStringLiteral("a.wav")), w.file(QStringLiteral("moved.wav"))));
        // The same folder, started afresh.
        playback::ButtonSounds sounds(w.settings());
        // A copy of the first Program with only the sound store replaced, so it shares w's audio
        // and player.
        Program program = w.program;
        program.buttonSounds = &sounds;
        MainWindow window;
        connectWindowEvents(window, program);
        setUpOwnSounds(window, program);
        auto* button = window.control<QPushButton>(QStringLiteral("按钮5"));
        // The tooltip's first line is the file name, followed by the reason the file cannot be
        // used.
        QTRY_VERIFY2(button->toolTip().startsWith(QLatin1String("a.wav\n")), qPrintable(button->toolTip()));
        QVERIFY(button->toolTip().contains(
            QString::fromStdString(playback::soundFileProblemText(playback::SoundFileProblem::Missing))));
        // The log is seeded with one entry, so a size of 2 shows that the click asked for exactly
        // one stream.
        w.audio.made.clear();
        w.audio.made << QStringLiteral("ignored");
        button->click(); // asks the library, which refuses: nothing plays, nothing breaks
        QTRY_COMPARE(w.audio.made.size(), 2);
        QVERIFY(sounds.ownSound(5)); // the entry stays for when the file comes back
        // A short wait and a recheck: the failed play must not clear the reason from the tooltip.
        QTest::qWait(20);
        QVERIFY(button->toolTip().startsWith(QLatin1String("a.wav\n")));

        // With the file back, a click finds it and the tooltip drops to the name alone.
        QVERIFY(QFile::rename(w.file(QStringLiteral("moved.wav")), w.file(QStringLiteral("a.wav"))));
        button->click();
        QTRY_COMPARE(button->toolTip(), QStringLiteral("a.wav"));
    }
}

void ButtonMenuTest::fileOnADiskThatHangsHoldsUpNothingAndTheTooltipSaysWhy()
{
    // QL_SLOW_FS is empty when the FUSE tool was not built, and then the test skips.
    if (QStringLiteral(QL_SLOW_FS).isEmpty())
        QSKIP("built without libfuse3-dev (tools/install-deps.sh --test installs it)");
    if (!QFile::exists(QStringLiteral("/dev/fuse")))
        QSKIP("no /dev/fuse on this machine: FUSE file systems cannot be mounted");
    SlowDisk disk;
    // Polled because the file system mounts after its process starts.
    QTRY_VERIFY(disk.mounted());
    // Written through the source folder, and then read through the mount point below.
    write(disk.source() + QStringLiteral("/slow.wav"), wav());
    const std::string slow = (disk.disk() + QStringLiteral("/slow.wav")).toStdString();
    OwnSoundWindow w;
    // Chosen while the disk still answers, so the entry is stored.
    QCOMPARE(w.sounds.choose(5, slow), playback::SoundFileProblem::None);

    disk.hold();
    // Started afresh with the disk hanging: the check at start-up waits for nothing.
    playback::ButtonSounds sounds(w.settings());
    Program program = w.program;
    program.buttonSounds = &sounds;
    MainWindow window;
    connectWindowEvents(window, program);
    QElapsedTimer timer;
    timer.start();
    setUpOwnSounds(window, program);
    // setUpOwnSounds must return in under 500 ms even though every open on the disk now waits.
    QCOMPARE_LT(timer.elapsed(), 500);
    auto* button = window.control<QPushButton>(QStringLiteral("按钮5"));
    const QString why =
        QString::fromStdString(playback::soundFileProblemText(playback::SoundFileProblem::NotAnswering));
    // The expected tooltip is the name, a newline, the reason text and a fixed suffix; up to 5 s
    // are allowed for it to appear.
    QTRY_VERIFY2_WITH_TIMEOUT(button->toolTip() == QStringLiteral("slow.wav\n%1，这个按钮暂时不发声").arg(why),
                              qPrintable(button->toolTip()), 5000);

    // The disk answers at last: so does the tooltip.
    disk.answer();
    // Once opens go through again, the reason must clear from the tooltip within 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(button->toolTip(), QStringLiteral("slow.wav"), 5000);
}

int main(int argc, char** argv)
{
    // The widgets need a QApplication; qExec then runs each private slot in turn.
    QApplication application(argc, argv);
    ButtonMenuTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "button_menu_test.moc"
