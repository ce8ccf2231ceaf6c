// SPDX-License-Identifier: MIT
// The main window against its layout, the controls' events, the picture box, the start-up sequence and the
// program's exit on a broken library file.
#include "asset_store.h"
#include "clip_catalogue.h"
#include "combo_device_list.h"
#include "contact_info.h"
#include "gui_thread.h"
#include "ini_file.h"
#include "main_window.h"
#include "player.h"
#include "qlaudio.h"
#include "shortcut_service.h"
#include "startup.h"
#include "widgets/picture_box.h"
#include "widgets/shape_frame.h"
#include "widgets/styled_button.h"
#include "widgets/tab_control.h"
#include "widgets/transparent_label.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace app;

namespace {

// An audio library that records every call; devices 1..N exist.
class RecordingAudio final : public playback::AudioApi {
public:
    // One recorded call: a name plus up to two integers, a pointer and a float, filled as each
    // override chooses. Unused fields stay zero or null.
    struct Call {
        QString name;
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        const void* data = nullptr;
        float value = 0;
    };

    // Devices are numbered from 1 in list order, so the first name given is device 1.
    explicit RecordingAudio(std::vector<std::string> devices = {}) : m_devices(std::move(devices)) {}

    int getDeviceInfo(std::uint32_t device, QlDeviceInfo* info) override
    {
        // Device 0 and any number past the list report failure. The returned name points into
        // m_devices, so it stays valid as long as this object lives.
        if (device < 1 || device > m_devices.size())
            return 0;
        info->name = m_devices[device - 1].c_str();
        return 1;
    }
    int init(playback::DeviceNumber device, std::uint32_t, std::uint32_t, void*, const void*) override
    {
        // The device number is sign-extended before it is stored, so -1 reads back as the largest
        // uint64_t. That is what a comparison with static_cast<std::uint64_t>(-1) expects.
        calls.push_back({"init", static_cast<std::uint64_t>(static_cast<std::int64_t>(device))});
        return 1;
    }
    int free() override
    {
        calls.push_back({"free"});
        return 1;
    }
    playback::StreamHandle streamCreateFile(int mem, const void* file, std::uint64_t offset, std::uint64_t length,
                                            std::uint32_t) override
    {
        // a holds mem plus offset, b the length and data the source pointer, so a test can check
        // which clip was opened and how many bytes. Handles count up from 1, so the first stream
        // created is 1.
        calls.push_back({"create", static_cast<std::uint64_t>(mem) + offset, length, file});
        return ++m_lastHandle;
    }
    int channelPlay(playback::StreamHandle handle, int restart) override
    {
        // b holds the restart flag the program passed.
        calls.push_back({"play", handle, static_cast<std::uint64_t>(restart)});
        return 1;
    }
    int channelStop(playback::StreamHandle handle) override
    {
        calls.push_back({"stop", handle});
        return 1;
    }
    int streamFree(playback::StreamHandle handle) override
    {
        calls.push_back({"streamFree", handle});
        return 1;
    }
    int channelSetAttribute(playback::StreamHandle handle, std::uint32_t attrib, float value) override
    {
        // The attribute goes into b and the new value into value; the volume tests read the last
        // of these.
        calls.push_back({"attr", handle, attrib, nullptr, value});
        return 1;
    }

    // Returns the most recent call of that name, or null when there is none. Since calls is one
    // vector, a later call has a higher address, which lets a test order two results by comparing
    // their pointers.
    const Call* last(const QString& name) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
    int count(const QString& name) const
    {
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.name == name; }));
    }

    std::vector<Call> calls;

private:
    std::vector<std::string> m_devices;
    playback::StreamHandle m_lastHandle = 0;
};

// Keeps every list the program binds; a test fires a shortcut by running its action.
class RecordingShortcuts final : public hotkeys::ShortcutService {
public:
    // Each bind appends the whole list, so binds.size() counts how often the program bound its
    // shortcuts.
    void bind(const std::vector<hotkeys::GlobalShortcut>& shortcuts) override { binds.push_back(shortcuts); }
    std::vector<std::vector<hotkeys::GlobalShortcut>> binds;
};

// The window with the handlers connected to a recording library, as the program wires it.
struct WiredWindow {
    // Members are built in declaration order: the recording library before the player that takes
    // it, the temporary directory before the paths placed in it, and the window last, then wired
    // in the constructor.
    RecordingAudio audio{{"Speakers One", "Headset (USB) [2]", "Loopback Three"}};
    playback::Player player{audio};
    QTemporaryDir dir;
    Program program;
    MainWindow window;

    WiredWindow()
    {
        program.audio = &audio;
        program.player = &player;
        // Both files live in the temporary directory, so the library file written at start-up and
        // any stored settings are removed with the test.
        program.libraryFile = std::filesystem::path(dir.path().toStdString()) / "bass.dll";
        program.settingsFile = std::filesystem::path(dir.path().toStdString()) / "配置.ini";
        connectWindowEvents(window, program);
    }
};

// The layout as the window should have it, in the layout's order.
struct Expected {
    const char* name;
    const char* kind;   // class name
    const char* parent; // "" for the window
    // 0 for a control outside the tabs; otherwise the tab page, 1 to 5, that holds it.
    int page;
    QRect geometry; // tab-relative for page controls
    bool shown;
    // "*" skips the text comparison for that row.
    QString text;
};

// The account appended to the link prefix, as the hidden contact label should carry it.
QString messengerLink()
{
    return QString::fromUtf8(contact::kMessengerLinkPrefix) + QString::fromUtf8(contact::kMessengerAccount);
}

// For each sound page, rows top to bottom and columns left to right, the number of the button in
// each cell. Pages 2 and 3 are not in reading order, so positions must come from this table and
// not from arithmetic on n.
constexpr std::array<std::array<std::array<int, 5>, 6>, 3> kGrid{{
    {{{1, 2, 3, 4, 5},
      {6, 7, 8, 9, 10},
      {11, 12, 13, 14, 15},
      {16, 17, 18, 19, 20},
      {21, 22, 23, 24, 25},
      {26, 27, 28, 29, 30}}},
    {{{31, 32, 33, 34, 35},
      {40, 39, 38, 50, 36},
      {41, 42, 43, 44, 45},
      {46, 47, 48, 49, 37},
      {51, 52, 53, 54, 55},
      {56, 57, 58, 59, 60}}},
    {{{65, 64, 63, 62, 61},
      {70, 69, 68, 67, 66},
      {75, 74, 73, 72, 71},
      {80, 79, 78, 77, 76},
      {85, 84, 83, 82, 81},
      {90, 89, 88, 87, 86}}},
}};

// The cell of sound button n: page (1..3) and tab-relative place.
std::pair<int, QRect> soundCell(int n)
{
    // Cells are 72 x 32, set 78 apart across and 32 down from 6, 32. For example, button 9 is on
    // page 1, row 1, column 3, at 240, 64. A number the table lacks, such as 91, gives page 0 and
    // an empty rect.
    for (int page = 0; page < 3; ++page)
        for (int row = 0; row < 6; ++row)
            for (int column = 0; column < 5; ++column)
                if (kGrid[page][row][column] == n)
                    return {page + 1, QRect(6 + 78 * column, 32 + 32 * row, 72, 32)};
    return {0, {}};
}

std::vector<Expected> expectedLayout()
{
    // Rows follow the layout's order with the top of the stack first; stackingOrder depends on
    // this.
    std::vector<Expected> rows{
        {"透明标签5", "app::TransparentLabel", "", 0, {328, 410, 64, 28}, true, ""},
        {"图片框8", "app::PictureBox", "", 0, {328, 415, 61, 16}, true, ""},
        {"标签10", "QLabel", "", 0, {120, 432, 240, 24}, true, "标有快捷键的音效，可以按快捷键实现"},
        {"标签9", "QLabel", "", 0, {120, 404, 208, 24}, true, "按键盘上的F10键隐藏\\显示本软件"},
        {"组合框1", "QComboBox", "", 0, {184, 354, 208, 20}, true, ""},
        {"标签8", "QLabel", "", 0, {4, 352, 180, 24}, true, "如果没有声音,请选择通道："},
        {"按钮91", "QPushButton", "", 0, {288, 416, 40, 24}, false, ""},
        {"超级按钮3", "app::StyledButton", "", 0, {326, 462, 70, 24}, true, "进入官网"},
        {"标签4", "QLabel", "", 0, {6, 2, 398, 2}, true, ""},
        {"超级按钮1", "app::StyledButton", "", 0, {317, 237, 72, 28}, true, "停止播放F4"},
        {"透明标签4", "app::TransparentLabel", "", 0, {256, 416, 24, 24}, false, messengerLink()},
        {"外形框1", "app::ShapeFrame", "", 0, {114, 462, 212, 24}, true, ""},
        {"透明标签3", "app::TransparentLabel", "外形框1", 0, {1, 1, 212, 48}, true, ""},
        {"透明标签2", "app::TransparentLabel", "外形框1", 0, {145, 369, 248, 40}, true, ""},
        {"标签7", "QLabel", "", 0, {314, 4, 4, 23}, true, ""},
        {"标签6", "QLabel", "", 0, {232, 4, 4, 23}, true, ""},
        {"标签5", "QLabel", "", 0, {157, 4, 4, 23}, true, ""},
        {"标签3", "QLabel", "", 0, {75, 4, 4, 23}, true, ""},
        {"滑块条1", "QSlider", "", 0, {84, 238, 228, 26}, true, ""},
        {"图片框3", "app::PictureBox", "", 0, {83, 237, 229, 28}, true, ""},
        {"图片框2", "app::PictureBox", "", 0, {2, 375, 110, 110}, true, ""},
        {"标签1", "QLabel", "", 0, {120, 383, 272, 24}, true, "青岚工作室独家不卡麦选择声卡通道播放"},
        {"图片框1", "app::PictureBox", "", 0, {0, 268, 400, 80}, true, ""},
        {"透明标签1", "app::TransparentLabel", "", 0, {8, 238, 72, 24}, true, "音量调节："},
        {"选择夹1", "app::TabControl", "", 0, {0, 5, 400, 230}, true, ""},
        {"图片框12", "app::PictureBox", "选择夹1", 5, {106, 136, 230, 90}, true, ""},
        {"图片框11", "app::PictureBox", "选择夹1", 5, {210, 32, 180, 100}, true, ""},
        {"图片框10", "app::PictureBox", "选择夹1", 5, {106, 32, 100, 100}, true, ""},
        {"图片框9", "app::PictureBox", "选择夹1", 5, {2, 136, 100, 90}, true, ""},
        {"图片框7", "app::PictureBox", "选择夹1", 5, {2, 32, 100, 100}, true, ""},
        {"标签2", "QLabel", "选择夹1", 4, {0, 27, 384, 95}, true, "*"}, // the introduction: checked on its own
        {"图片框6", "app::PictureBox", "选择夹1", 4, {265, 123, 130, 100}, true, ""},
        {"图片框5", "app::PictureBox", "选择夹1", 4, {133, 123, 130, 100}, true, ""},
        {"图片框4", "app::PictureBox", "选择夹1", 4, {1, 123, 130, 100}, true, ""},
        {"超级按钮2", "app::StyledButton", "选择夹1", 5, {340, 171, 50, 50}, true, "进入\r\n官网"},
    };
    // Static so that the c_str pointers stored in the rows stay valid after the function returns,
    // since Expected holds a const char*.
    static std::array<std::string, 90> names;
    for (int n = 1; n <= 90; ++n) {
        names[n - 1] = "按钮" + std::to_string(n);
        const auto [page, cell] = soundCell(n);
        // The 90 sound buttons follow the named rows; 按钮n takes its caption from catalogue entry
        // n-1.
        rows.push_back({names[n - 1].c_str(), "QPushButton", "选择夹1", page, cell, true,
                        QString::fromUtf8(assets::clipCatalogue()[n - 1].label)});
    }
    return rows;
}

// Controls on a page are compared relative to the tab area through tabRect; all others by their
// geometry in their parent.
QRect layoutRect(const QWidget* w, int page) { return page > 0 ? tabRect(w) : w->geometry(); }

QPoint windowPoint(const MainWindow& window, const QWidget* w, QPoint local) { return w->mapTo(&window, local); }

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The blob as it sits in memory, its header of kBlobHeaderSize bytes followed by the payload. This
// is the form picture() returns.
QByteArray wholeBlob(const assets::EmbeddedBlob* blob)
{
    return QByteArray(reinterpret_cast<const char*>(blob), assets::kBlobHeaderSize + assets::blobLength(blob));
}

bool offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

} // namespace

class AppTest : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void stackingOrder();
    void soundButtonsPlayTheirClipsOnTheirPageOnly();
    void clickPlaysFromTheStart();
    void stopButton();
    void sliderKeys_data();
    void sliderKeys();
    void sliderMouseStaysInRange();
    void programmaticSliderChangeAppliesNothing();
    void windowProperties();
    void tabNeverStopsOnHiddenButton();
    void deviceListCannotBeTypedInto();
    void deviceListNotesAMissingOutputUntilAPick();
    void pageControlsTakeThePointerOnlyOnTheirPage();
    void pictureFillsTheBox();
    void backgroundOnlyWithoutPicture();
    void gifAnimates();
    void pictureReadsBackInBlobLayout();
    void contactTickerShowsOneRowAtATime();
    void startupSequence();
    void outputOpensAfterTheFirstPaintOrTheFirstClick();
    void styledButtonColours();
    void libraryFailureEndsTheProgram();
    void closingEndsTheProgram(); // last but the screenshots: it shuts the GUI-thread calls down for good
    void screenshots();
};

void AppTest::layout()
{
    MainWindow window;
    const std::vector<Expected> rows = expectedLayout();
    auto* tabs = window.tabControl();
    QVERIFY(tabs);

    QStringList expectedNames;
    for (const Expected& e : rows) {
        const QString name = QString::fromUtf8(e.name);
        expectedNames << name;
        QWidget* w = window.control(name);
        QVERIFY2(w, e.name);
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), QString::fromLatin1(e.kind));
        if (e.page > 0) {
            QCOMPARE(tabs->pageOf(w), e.page - 1);
            QCOMPARE(w->parentWidget(), tabs->page(e.page - 1));
        } else if (*e.parent) {
            QCOMPARE(w->parentWidget()->objectName(), QString::fromUtf8(e.parent));
        } else {
            QCOMPARE(w->parentWidget(), &window);
        }
        // On a mismatch the message gives the actual place and size, so a failing run shows where
        // the control ended up.
        if (layoutRect(w, e.page) != e.geometry)
            QFAIL(qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                 .arg(name)
                                 .arg(layoutRect(w, e.page).x())
                                 .arg(layoutRect(w, e.page).y())
                                 .arg(w->width())
                                 .arg(w->height())));
        QCOMPARE(!w->isHidden(), e.shown);
        if (e.text != QLatin1String("*"))
            QCOMPARE(w->property("text").toString(), e.text);
    }

    // No control more than the layout names (the toolkit's own helpers carry no name or a qt_ one).
    QStringList actualNames;
    // Every named object counts, not only widgets, which is why the timer 时钟1 must be added to the
    // expected list. Objects whose parent is the tab strip are its own scroll buttons and are left
    // out.
    for (QObject* o : window.findChildren<QObject*>())
        if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_")) &&
            !qobject_cast<QTabBar*>(o->parent())) // the strip's own scroll buttons
            actualNames << o->objectName();
    expectedNames << QStringLiteral("时钟1");
    actualNames.sort();
    expectedNames.sort();
    // Checked name by name first, so a failure names the unexpected control. The whole-list
    // comparison then also catches missing names and duplicates.
    for (const QString& name : actualNames)
        QVERIFY2(expectedNames.contains(name), qPrintable(name));
    QCOMPARE(actualNames, expectedNames);

    // Before start-up the timer exists but is idle with interval 0; startupSequence later finds it
    // running every 2500 ms.
    auto* timer = window.findChild<QTimer*>(QStringLiteral("时钟1"));
    QVERIFY(timer && !timer->isActive());
    QCOMPARE(timer->interval(), 0);

    // The captions keep their leading and trailing spaces and are compared exactly.
    const QStringList captions{"主播常用 ", " 主持常用 ", "更多音效 ", " 作者心声 ", " 官方网站"};
    QCOMPARE(tabs->pageCount(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(tabs->tabBar()->tabText(i), captions[i]);
    // Every page starts where the layout says page content starts.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Each page, mapped into the tab control, must sit at kPageOrigin and be 400 wide and 230 - 27
    // = 203 high.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(QRect(tabs->page(i)->mapTo(tabs, QPoint(0, 0)), tabs->page(i)->size()),
                 QRect(kPageOrigin, QSize(400, 230 - 27)));

    // The introduction: two paragraphs, each indented by four spaces.
    const QStringList paragraphs = window.control<QLabel>(QStringLiteral("标签2"))->text().split(QLatin1Char('\n'));
    QCOMPARE(paragraphs.size(), 2);
    for (const QString& p : paragraphs)
        QVERIFY(p.startsWith(QLatin1String("    ")) && p.at(4) != QLatin1Char(' '));
    QVERIFY(paragraphs[0].contains(QStringLiteral("青岚音频工作室")));

    // Before start-up the slider rests at its minimum of 1; startupSequence finds it at 50.
    auto* slider = window.control<QSlider>(QStringLiteral("滑块条1"));
    QCOMPARE(slider->minimum(), 1);
    QCOMPARE(slider->maximum(), 50);
    QCOMPARE(slider->value(), 1);
    QCOMPARE(slider->singleStep(), 1);
    QCOMPARE(slider->pageStep(), 5);
    QCOMPARE(slider->tickPosition(), QSlider::TicksAbove);
    QCOMPARE(slider->tickInterval(), 1);
    QCOMPARE(window.control<QComboBox>(QStringLiteral("组合框1"))->count(), 0);
    QVERIFY(!window.control<PictureBox>(QStringLiteral("图片框4"))->hasPicture());
    // These boxes hold their pictures from construction, and each is compared byte for byte with
    // its embedded blob. 图片框4 stays empty until start-up gives it a slide.
    for (const char* box : {"图片框1", "图片框2", "图片框7", "图片框8", "图片框9", "图片框10", "图片框11", "图片框12"})
        QCOMPARE(window.control<PictureBox>(QString::fromUtf8(box))->picture(), wholeBlob(assets::windowPicture(box)));
}

void AppTest::stackingOrder()
{
    MainWindow window;
    const std::vector<Expected> rows = expectedLayout();
    int overlapping = 0;
    // rows lists upper controls first, so for each overlapping pair of siblings, the earlier row
    // must come later among the parent's children. Children are painted in that order, so later
    // ones end up on top.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
            QWidget* upper = window.control(QString::fromUtf8(rows[i].name));
            QWidget* lower = window.control(QString::fromUtf8(rows[j].name));
            if (upper->parentWidget() != lower->parentWidget() || !upper->geometry().intersects(lower->geometry()))
                continue;
            ++overlapping;
            const QObjectList& siblings = upper->parentWidget()->children();
            if (siblings.indexOf(upper) < siblings.indexOf(lower))
                QFAIL(qPrintable(QStringLiteral("%1 lies below %2").arg(upper->objectName(), lower->objectName())));
        }
    }
    // At least four overlapping pairs must exist, so the check cannot pass by finding none.
    // childAt returns the topmost widget: at 100, 250 the slider lies over 图片框3, and at 350, 420
    // 透明标签5 lies over 图片框8.
    QVERIFY(overlapping >= 4);
    // The two pairs the layout calls out, as the pointer finds them.
    QCOMPARE(window.childAt(100, 250)->objectName(), QStringLiteral("滑块条1"));
    QCOMPARE(window.childAt(350, 420)->objectName(), QStringLiteral("透明标签5"));
}

void AppTest::soundButtonsPlayTheirClipsOnTheirPageOnly()
{
    WiredWindow w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    auto* tabs = w.window.tabControl();
    // Every sound page is driven through the positions of page 1's buttons, since all three use
    // the same 6 x 5 cells. Each click must create exactly one stream, from the clip that kGrid
    // puts in that row and column of the current page.
    for (int page = 1; page <= 3; ++page) {
        tabs->setCurrentIndex(page - 1);
        for (int n = 1; n <= 90; ++n) {
            const auto [buttonPage, cell] = soundCell(n);
            if (buttonPage != 1)
                continue; // every cell is reached through the page-1 positions
            // The cell of button n on page 1 holds, on this page, the button of the same row and column.
            const int row = (cell.y() - 32) / 32;
            // Row and column are recovered from the cell's place: a cell at 240, 64 gives row (64
            // - 32) / 32 = 1 and column (240 - 6) / 78 = 3.
            const int column = (cell.x() - 6) / 78;
            const int expected = kGrid[page - 1][row][column];
            const int creates = w.audio.count("create");
            const QPoint at = cell.center() + QPoint(0, 5) - kPageOrigin + kPageOrigin; // tab-relative centre
            QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, at + QPoint(0, 5));
            QCOMPARE(w.audio.count("create"), creates + 1);
            const assets::EmbeddedBlob* clip = assets::clipBlob(expected);
            if (w.audio.last("create")->data != assets::blobBytes(clip))
                QFAIL(qPrintable(QStringLiteral("page %1 cell %2,%3 did not play clip %4")
                                     .arg(page)
                                     .arg(row)
                                     .arg(column)
                                     .arg(expected)));
            // The recorded length must equal the clip's payload length, so the whole clip was
            // handed over.
            QCOMPARE(w.audio.last("create")->b, static_cast<std::uint64_t>(assets::blobLength(clip)));
        }
    }
    // 按钮28 and 按钮41 share one clip; 按钮24 and 按钮38 differ although their lengths are equal.
    QCOMPARE(assets::clipBlob(28), assets::clipBlob(41));
    QVERIFY(assets::clipBlob(24) != assets::clipBlob(38));

    // Page 4 holds no sound button where page 1 has 按钮1.
    tabs->setCurrentIndex(3);
    // Page 4 has no sound button under that point, so the click must create no stream.
    const int creates = w.audio.count("create");
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, soundCell(1).second.center() + QPoint(0, 5));
    QCOMPARE(w.audio.count("create"), creates);
}

void AppTest::clickPlaysFromTheStart()
{
    WiredWindow w;
    // The volume is set before the clicks so each play can be seen to apply it.
    w.player.setCurrentVolume(0.5f);
    auto* button7 = w.window.control<QPushButton>(QStringLiteral("按钮7"));
    button7->click();
    button7->click(); // the same clip again starts over from its beginning
    const std::vector<RecordingAudio::Call>& c = w.audio.calls;
    // Each click makes five calls: stop and streamFree, then create, play and attr.
    QCOMPARE(c.size(), std::size_t(10));
    const QStringList expected{"stop", "streamFree", "create", "play", "attr",
                               "stop", "streamFree", "create", "play", "attr"};
    for (std::size_t i = 0; i < c.size(); ++i)
        QCOMPARE(c[i].name, expected[static_cast<int>(i)]);
    // The second click stops and frees handle 1, the stream the first click created.
    QCOMPARE(c[5].a, std::uint64_t(1)); // the first stream is stopped and freed
    QCOMPARE(c[6].a, std::uint64_t(1));
    QCOMPARE(c[7].data, static_cast<const void*>(assets::blobBytes(assets::clipBlob(7))));
    // Play's b holds the restart flag; 1 makes the repeated clip start from its beginning again.
    QCOMPARE(c[8].b, std::uint64_t(1)); // restart
    QCOMPARE(c[9].value, 0.5f);
}

void AppTest::stopButton()
{
    WiredWindow w;
    w.window.control<QPushButton>(QStringLiteral("按钮3"))->click();
    // Cleared after the play so that only the stop button's own calls are counted.
    w.audio.calls.clear();
    w.window.control<QPushButton>(QStringLiteral("超级按钮1"))->click();
    QCOMPARE(w.audio.calls.size(), std::size_t(2));
    QCOMPARE(w.audio.calls[0].name, QStringLiteral("stop"));
    QCOMPARE(w.audio.calls[1].name, QStringLiteral("streamFree"));
    // The freed handle equals the player's current stream as read after the stop.
    QCOMPARE(w.audio.calls[1].a, std::uint64_t(w.player.currentStream()));
}

void AppTest::sliderKeys_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    // Single steps move by 1 and pages by 5, clamped to 1..50: 48 paged up gives 50, not 53, and 3
    // paged down gives 1.
    QTest::newRow("right") << 10 << int(Qt::Key_Right) << 11;
    QTest::newRow("left") << 10 << int(Qt::Key_Left) << 9;
    QTest::newRow("page up") << 10 << int(Qt::Key_PageUp) << 15;
    QTest::newRow("page down") << 10 << int(Qt::Key_PageDown) << 5;
    QTest::newRow("right at the top") << 50 << int(Qt::Key_Right) << 50;
    QTest::newRow("left at the bottom") << 1 << int(Qt::Key_Left) << 1;
    QTest::newRow("page up near the top") << 48 << int(Qt::Key_PageUp) << 50;
    QTest::newRow("page down near the bottom") << 3 << int(Qt::Key_PageDown) << 1;
    QTest::newRow("home") << 30 << int(Qt::Key_Home) << 1;
    QTest::newRow("end") << 30 << int(Qt::Key_End) << 50;
}

void AppTest::sliderKeys()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);
    WiredWindow w;
    auto* slider = w.window.control<QSlider>(QStringLiteral("滑块条1"));
    slider->setValue(start);
    QTest::keyClick(slider, Qt::Key(key));
    QCOMPARE(slider->value(), expected);
    // The volume is the slider value over 50, so 11 gives 0.22. The same value must also have
    // reached the library as the last attribute set.
    QCOMPARE(w.player.currentVolume(), static_cast<float>(expected / 50.0));
    QVERIFY(w.audio.last("attr"));
    QCOMPARE(w.audio.last("attr")->value, static_cast<float>(expected / 50.0));
}

void AppTest::sliderMouseStaysInRange()
{
    WiredWindow w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    auto* slider = w.window.control<QSlider>(QStringLiteral("滑块条1"));
    QWindow* handle = w.window.windowHandle();
    // The thumb's centre comes from the style, using the slider's own options, so the press lands
    // on the thumb however the style draws it.
    auto handleCentre = [&] {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        option.tickPosition = slider->tickPosition();
        option.subControls = QStyle::SC_SliderHandle;
        const QRect r = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        return windowPoint(w.window, slider, r.center());
    };

    // Dragging the thumb far past either end stops it at the end; every step and the release set the volume.
    slider->setValue(25);
    QPoint from = handleCentre();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    // Moves left in 20-pixel steps from the thumb to the window's left edge. At every step the
    // value must stay in 1..50 and the volume must follow it.
    for (int x = from.x() - 20; x >= 0; x -= 20) {
        QTest::mouseMove(handle, QPoint(x, from.y()));
        QVERIFY(slider->value() >= 1 && slider->value() <= 50);
        QCOMPARE(w.player.currentVolume(), static_cast<float>(slider->value() / 50.0));
    }
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(0, from.y()));
    QCOMPARE(slider->value(), 1);
    // Value 1 gives 1 / 50 = 0.02.
    QCOMPARE(w.player.currentVolume(), 0.02f);

    from = handleCentre();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    // x 395 lies past the slider's right end, which is at 84 + 228 = 312 in the window, so the
    // drag stops at 50.
    QTest::mouseMove(handle, QPoint(395, from.y()));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(395, from.y()));
    QCOMPARE(slider->value(), 50);
    QCOMPARE(w.player.currentVolume(), 1.0f);

    // Clicks beside the thumb page towards the click and never past the end.
    slider->setValue(44);
    // A point three pixels inside the right end, beside the thumb. From 44, one page of 5 gives
    // 49, the next click stops at 50, and the third must keep it there.
    const QPoint rightEnd = windowPoint(w.window, slider, QPoint(slider->width() - 3, slider->height() / 2));
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(handle, Qt::LeftButton, {}, rightEnd);
        QVERIFY(slider->value() <= 50);
    }
    QCOMPARE(slider->value(), 50);
    QCOMPARE(w.player.currentVolume(), 1.0f);
}

void AppTest::programmaticSliderChangeAppliesNothing()
{
    WiredWindow w;
    w.player.setCurrentVolume(1.0f);
    auto* slider = w.window.control<QSlider>(QStringLiteral("滑块条1"));
    // A setValue from code must neither reach the library nor change the player's volume; only the
    // user's keys and mouse apply a change.
    slider->setValue(20);
    QCOMPARE(w.audio.count("attr"), 0);
    QCOMPARE(w.player.currentVolume(), 1.0f);
}

void AppTest::windowProperties()
{
    MainWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("YY主持 主播 直播 快手直播录段子必备音效软件"));
    QVERIFY(!window.windowIcon().isNull());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The window must be centred on its screen, allowing one pixel of rounding.
    const QPoint screenCentre = window.screen()->geometry().center();
    QVERIFY2(
        (window.geometry().center() - screenCentre).manhattanLength() <= 1,
        qPrintable(QStringLiteral("%1,%2").arg(window.geometry().center().x()).arg(window.geometry().center().y())));
    // Size, minimum and maximum are all 396 x 488, so the window cannot be resized. showMaximized
    // must leave it at that size.
    QCOMPARE(window.size(), QSize(396, 488));
    QCOMPARE(window.minimumSize(), QSize(396, 488));
    QCOMPARE(window.maximumSize(), QSize(396, 488));
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowStaysOnTopHint));
    QCOMPARE(window.windowType(), Qt::Window); // a plain window: shown in the taskbar
    window.showMaximized();
    QCoreApplication::processEvents();
    QCOMPARE(window.size(), QSize(396, 488));
    window.showNormal();

    QCOMPARE(window.tabControl()->currentIndex(), 0);
    // Page 1 is current, so its 按钮1 is visible and page 2's 按钮31 is not.
    QVERIFY(window.control(QStringLiteral("按钮1"))->isVisible());
    QVERIFY(!window.control(QStringLiteral("按钮31"))->isVisible());

    // Escape, pressed on the window or on a button, must not close the window.
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(window.control(QStringLiteral("按钮1")), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(window.isVisible());
}

void AppTest::tabNeverStopsOnHiddenButton()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.control(QStringLiteral("按钮1"))->setFocus();
    QSet<QString> visited;
    // Tab is pressed 200 times starting from 按钮1, and the name of each control that holds the
    // focus is recorded. The hidden 按钮91 must never be among them, while the stop button and 按钮30
    // must be.
    for (int i = 0; i < 200; ++i) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        visited << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QVERIFY(visited.contains(QStringLiteral("超级按钮1")));
    QVERIFY(visited.contains(QStringLiteral("按钮30")));
    QVERIFY(!visited.contains(QStringLiteral("按钮91")));
}

void AppTest::deviceListCannotBeTypedInto()
{
    WiredWindow w;
    auto* list = w.window.control<QComboBox>(QStringLiteral("组合框1"));
    list->addItem(QStringLiteral("Speakers One"), 1);
    list->addItem(QStringLiteral("Headset (USB) [2]"), 2);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QVERIFY(!list->isEditable());
    QVERIFY(!list->lineEdit());
    // Typing into the list must neither add an item nor turn it into an editor; the selection
    // stays on one of the two items.
    QTest::keyClicks(list, QStringLiteral("xyz"));
    QCOMPARE(list->count(), 2);
    QVERIFY(list->currentText() == QStringLiteral("Speakers One") ||
            list->currentText() == QStringLiteral("Headset (USB) [2]"));

    list->showPopup();
    QTRY_VERIFY(list->view()->isVisible());
    // The open popup must be at least 160 pixels high.
    QVERIFY(list->view()->window()->height() >= 160);
    list->hidePopup();
}

void AppTest::deviceListNotesAMissingOutputUntilAPick()
{
    WiredWindow w;
    {
        // The stored output is device 2 under a name none of the three recorded devices has,
        // written with CRLF line ends.
        std::ofstream file(w.program.settingsFile, std::ios::binary);
        file << "[设置]\r\n通道=2\r\n通道名称=USB 耳机\r\n";
    }
    auto* list = w.window.control<QComboBox>(QStringLiteral("组合框1"));
    ComboDeviceList view(*list);
    playback::fillDeviceList(w.audio, view);
    playback::openStartupDevice(w.audio, view, w.program.settingsFile);

    // Because the stored name is not found, the default output is opened (recorded as -1 after
    // sign extension), the first item is selected and the tooltip names the missing output.
    QCOMPARE(w.audio.last("init")->a, static_cast<std::uint64_t>(-1));
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(list->toolTip(), QStringLiteral("未找到上次选择的输出“USB 耳机”，正在使用默认输出"));

    // Selecting alone is not the user's pick; the activated signal is. It clears the note and
    // stores the picked device's name in place of the old one.
    list->setCurrentIndex(1);
    emit list->activated(1);
    QCOMPARE(list->toolTip(), QString());
    QCOMPARE(QString::fromStdString(playback::readIniValue(w.program.settingsFile, "设置", "通道名称")),
             QStringLiteral("Headset (USB) [2]"));
}

void AppTest::pageControlsTakeThePointerOnlyOnTheirPage()
{
    WiredWindow w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    auto* box = w.window.control<PictureBox>(QStringLiteral("图片框7"));
    // 图片框7 is on page 5. While page 1 is current, pointer moves over its place must not reach it.
    QSignalSpy moved(box, &PictureBox::mouseMoved);
    const QPoint at = windowPoint(w.window, box, QPoint(50, 50));
    QTest::mouseMove(w.window.windowHandle(), at);
    QTest::mouseMove(w.window.windowHandle(), at + QPoint(3, 3));
    QCOMPARE(moved.count(), 0);
    w.window.tabControl()->setCurrentIndex(4);
    QTest::mouseMove(w.window.windowHandle(), at + QPoint(6, 6));
    QVERIFY(moved.count() >= 1);

    // The window's own surface reports moves only where no control covers it.
    QSignalSpy surface(&w.window, &MainWindow::surfaceMouseMoved);
    // surfaceMouseMoved must stay silent over 图片框1 (0, 268, 400 wide, reaching x 395 of the
    // 396-wide window) and over the tab strip. It must fire at 2, 2, above the tab control, which
    // starts at y 5.
    QTest::mouseMove(w.window.windowHandle(), QPoint(395, 300)); // on 图片框1, which reaches past the edge
    QTest::mouseMove(w.window.windowHandle(), QPoint(200, 20));  // on the tab strip
    QCOMPARE(surface.count(), 0);
    QTest::mouseMove(w.window.windowHandle(), QPoint(2, 2)); // bare surface left of the red line
    QVERIFY(surface.count() >= 1);
}

void AppTest::pictureFillsTheBox()
{
    // A 420 x 90 picture of four coloured quarters.
    QImage picture(420, 90, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 210, 45, Qt::red);
    painter.fillRect(210, 0, 210, 45, Qt::green);
    painter.fillRect(0, 45, 210, 45, Qt::blue);
    painter.fillRect(210, 45, 210, 45, Qt::yellow);
    painter.end();

    PictureBox box;
    box.setBackgroundColour(Qt::magenta);
    box.resize(400, 80);
    box.setPictureBytes(pngOf(picture));
    // The picture is drawn over the whole box at both sizes, even when the box's shape differs
    // from the picture's. No magenta shows at any corner, and each corner keeps its own quarter's
    // colour.
    for (const QSize size : {QSize(400, 80), QSize(290, 130)}) {
        box.resize(size);
        const QImage shown = box.grab().toImage();
        const int r = size.width() - 1;
        const int b = size.height() - 1;
        QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(r, 0), QColor(Qt::green));
        QCOMPARE(shown.pixelColor(0, b), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(r, b), QColor(Qt::yellow));
    }
}

void AppTest::backgroundOnlyWithoutPicture()
{
    MainWindow window;
    auto* box = window.control<PictureBox>(QStringLiteral("图片框4"));
    // Without a picture the box shows its background colour. With one, the 10 x 10 picture covers
    // the 130 x 100 box out to its far corner.
    QCOMPARE(box->grab().toImage().pixelColor(65, 50), QColor(0, 224, 128));
    QImage white(10, 10, QImage::Format_RGB32);
    white.fill(Qt::white);
    box->setPictureBytes(pngOf(white));
    QCOMPARE(box->grab().toImage().pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(box->grab().toImage().pixelColor(129, 99), QColor(Qt::white));
}

void AppTest::gifAnimates()
{
    PictureBox box;
    box.resize(61, 16);
    box.setPicture(assets::windowPicture("图片框8"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QImage first = box.grab().toImage();
    // A different frame must appear within 1.5 seconds, proving the GIF animates rather than
    // standing on its first frame.
    QTRY_VERIFY_WITH_TIMEOUT(box.grab().toImage() != first, 1500);
}

void AppTest::pictureReadsBackInBlobLayout()
{
    PictureBox box;
    // An empty box reads back empty. A picture set from a blob reads back as that whole blob,
    // header included.
    QVERIFY(box.picture().isEmpty());
    const assets::EmbeddedBlob* slide = assets::slideshowPicture(3);
    box.setPicture(slide);
    QCOMPARE(box.picture(), wholeBlob(slide));

    // Raw file bytes set through setPictureBytes read back wrapped in the same layout: the four
    // fixed bytes below, the length as a native 32-bit integer, then the file itself.
    const QByteArray file =
        QByteArray::fromRawData(reinterpret_cast<const char*>(assets::blobBytes(slide)), assets::blobLength(slide));
    box.setPictureBytes(file);
    QByteArray expected("\x01\x00\x00\x00", 4);
    const std::int32_t length = static_cast<std::int32_t>(file.size());
    expected.append(reinterpret_cast<const char*>(&length), 4); // little-endian machine
    expected.append(file);
    QCOMPARE(box.picture(), expected);

    // A null blob clears the picture again.
    box.setPicture(nullptr);
    QVERIFY(box.picture().isEmpty());
}

void AppTest::contactTickerShowsOneRowAtATime()
{
    // The frame with both rows, the label at rest at 1 and at -19, must look exactly like the frame with that one
    // row alone at rest at 1: nothing of the other row may show.
    MainWindow window;
    auto* frame = window.control<ShapeFrame>(QStringLiteral("外形框1"));
    auto* label = window.control<TransparentLabel>(QStringLiteral("透明标签3"));
    const QString line1 =
        QString::fromUtf8(contact::kContactLine1Prefix) + QString::fromUtf8(contact::kMessengerAccount);
    const QString line2 = QString::fromUtf8(contact::kContactLine2);
    // Each shot sets the text, moves the label's top and grabs the whole frame, so whatever lies
    // outside the frame is cut off.
    auto shot = [&](const QString& text, int top) {
        label->setText(text);
        label->move(label->x(), top);
        return frame->grab().toImage();
    };
    const QImage empty = shot(QString(), 1);
    const QImage firstAlone = shot(line1, 1);
    const QImage secondAlone = shot(line2, 1);
    QVERIFY(firstAlone != empty);
    QVERIFY(secondAlone != firstAlone);
    QCOMPARE(shot(line1 + QStringLiteral("\r\n") + line2, 1), firstAlone);
    QCOMPARE(shot(line1 + QStringLiteral("\r\n") + line2, -19), secondAlone);
}

void AppTest::startupSequence()
{
    WiredWindow w;
    RecordingShortcuts shortcuts;
    w.program.shortcuts = &shortcuts;
    // The settings file is removed first, so start-up runs with no stored output.
    QFile::remove(QString::fromStdString(w.program.settingsFile.string()));
    w.window.show();
    // onMainWindowReady starts the sequence. isStarted turns true only after the steps that follow
    // the first paint, so QTRY polls for it.
    onMainWindowReady(w.window, w.program);
    QTRY_VERIFY(app::isStarted(w.program)); // the last steps follow the first paint

    // The library file, written because it was missing, byte for byte, and made an ordinary readable file.
    QFile library(QString::fromStdString(w.program.libraryFile.string()));
    QVERIFY(library.open(QIODevice::ReadOnly));
    const assets::EmbeddedBlob* image = assets::audioLibraryFile();
    QCOMPARE(library.readAll(),
             QByteArray(reinterpret_cast<const char*>(assets::blobBytes(image)), assets::blobLength(image)));
    // Only the permission bits are compared: read and write for the owner, read for group and
    // others.
    QCOMPARE(std::filesystem::status(w.program.libraryFile).permissions() & std::filesystem::perms::all,
             std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                 std::filesystem::perms::group_read | std::filesystem::perms::others_read);

    // The seven shortcuts, bound once, in their order, with their ids, descriptions and keys; F5 runs what 按钮1
    // runs, F4 what the stop button runs.
    struct Expected {
        const char* id;
        const char* description;
        std::int32_t keyCode;
    };
    const Expected expected[] = {{"toggle-window", "隐藏/显示窗口", 121},
                                 {"play-clip-1", "播放 段子笑声", 116},
                                 {"play-clip-2", "播放 宝宝笑声", 117},
                                 {"play-clip-3", "播放 多人笑声", 118},
                                 {"play-clip-4", "播放 群众笑声", 119},
                                 {"play-clip-5", "播放 暴笑声", 120},
                                 {"stop", "停止播放", 115}};
    // The shortcuts must be bound exactly once, as one list of seven, none of them with a
    // modifier.
    QCOMPARE(shortcuts.binds.size(), std::size_t{1});
    const std::vector<hotkeys::GlobalShortcut>& bound = shortcuts.binds.front();
    QCOMPARE(bound.size(), std::size(expected));
    for (std::size_t i = 0; i < bound.size(); ++i) {
        QCOMPARE(bound[i].id, std::string(expected[i].id));
        QCOMPARE(bound[i].description, std::string(expected[i].description));
        QCOMPARE(bound[i].keyCode, expected[i].keyCode);
        QCOMPARE(bound[i].modifiers, 0);
    }
    // Running an action directly does what its key would: the second shortcut creates a stream
    // from clip 1, and the last one stops playing.
    bound[1].action();
    QCOMPARE(w.audio.last("create")->data, static_cast<const void*>(assets::blobBytes(assets::clipBlob(1))));
    w.audio.calls.clear();
    bound[6].action();
    QVERIFY(w.audio.last("stop"));
    w.audio.calls.clear();

    // After start-up the three slideshow boxes show pictures 1, 8 and 15, seven apart.
    QCOMPARE(w.window.control<PictureBox>(QStringLiteral("图片框4"))->picture(),
             wholeBlob(assets::slideshowPicture(1)));
    QCOMPARE(w.window.control<PictureBox>(QStringLiteral("图片框5"))->picture(),
             wholeBlob(assets::slideshowPicture(8)));
    QCOMPARE(w.window.control<PictureBox>(QStringLiteral("图片框6"))->picture(),
             wholeBlob(assets::slideshowPicture(15)));

    // Once start-up is done, the slideshow timer runs every 2500 ms.
    auto* timer = w.window.findChild<QTimer*>(QStringLiteral("时钟1"));
    QCOMPARE(timer->interval(), 2500);
    QVERIFY(timer->isActive());

    // The ticker label holds both contact rows joined by CRLF; the hidden label carries the
    // messenger link.
    QCOMPARE(w.window.control<QLabel>(QStringLiteral("透明标签3"))->text(),
             QString::fromUtf8(contact::kContactLine1Prefix) + QString::fromUtf8(contact::kMessengerAccount) +
                 QStringLiteral("\r\n") + QString::fromUtf8(contact::kContactLine2));
    QCOMPARE(w.window.control<QLabel>(QStringLiteral("透明标签4"))->text(), messengerLink());

    // No settings file: the default device, the first item shown, nothing written.
    auto* list = w.window.control<QComboBox>(QStringLiteral("组合框1"));
    // One item per recorded device in device order, each carrying its device number as data: the
    // third item carries 3.
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->itemText(1), QStringLiteral("Headset (USB) [2]"));
    QCOMPARE(list->itemData(2).toInt(), 3);
    QCOMPARE(list->currentIndex(), 0);
    QVERIFY(!std::filesystem::exists(w.program.settingsFile));

    // Start-up puts the slider at 50 and the player at full volume without setting the library's
    // attribute, just as any slider change made from code does not.
    QCOMPARE(w.window.control<QSlider>(QStringLiteral("滑块条1"))->value(), 50);
    QCOMPARE(w.player.currentVolume(), 1.0f);
    QCOMPARE(w.audio.count("attr"), 0);

    // A user's pick, also of the item already selected, reopens the output and is stored.
    w.audio.calls.clear();
    // A pick of the item already selected still counts. The output is freed and opened again on
    // device 1, and only now is the settings file written.
    emit list->activated(0);
    QCOMPARE(w.audio.calls.size(), std::size_t(2));
    QCOMPARE(w.audio.calls[0].name, QStringLiteral("free"));
    QCOMPARE(w.audio.calls[1].name, QStringLiteral("init"));
    QCOMPARE(w.audio.calls[1].a, std::uint64_t(1));
    QVERIFY(std::filesystem::exists(w.program.settingsFile));
}

void AppTest::outputOpensAfterTheFirstPaintOrTheFirstClick()
{
    // The window is drawn before the sound system is reached; a click that comes sooner opens the output first.
    for (const bool clickFirst : {false, true}) {
        WiredWindow w;
        RecordingShortcuts shortcuts;
        w.program.shortcuts = &shortcuts;
        w.window.show();
        onMainWindowReady(w.window, w.program);
        // Right after onMainWindowReady, nothing has reached the sound system and no shortcut is
        // bound.
        QCOMPARE(w.audio.count("init"), 0);
        QVERIFY(shortcuts.binds.empty());
        if (clickFirst) {
            w.window.control<QPushButton>(QStringLiteral("按钮1"))->click();
        } else {
            QVERIFY(QTest::qWaitForWindowExposed(&w.window));
            QTRY_VERIFY(app::isStarted(w.program));
        }
        QCOMPARE(w.audio.count("init"), 1);
        QCOMPARE(shortcuts.binds.size(), std::size_t(1));
        QCOMPARE(w.window.control<QComboBox>(QStringLiteral("组合框1"))->count(), 3);
        QCOMPARE(w.audio.count("create"), clickFirst ? 1 : 0);
        if (clickFirst)
            QVERIFY(w.audio.last("create") > w.audio.last("init")); // opened before it played
        // A short wait lets any remaining start-up step run; none of them may open the output a
        // second time.
        QTest::qWait(50);
        QCOMPARE(w.audio.count("init"), 1); // and never again
    }
}

void AppTest::styledButtonColours()
{
    // 超级按钮2: normal green on red, red on green under the pointer or pressed, white on red with the focus, plus
    // a black frame.
    MainWindow window;
    window.tabControl()->setCurrentIndex(4);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* button = window.control<StyledButton>(QStringLiteral("超级按钮2"));
    auto pixel = [&](int x, int y) { return button->grab().toImage().pixelColor(x, y); };

    QCOMPARE(button->currentColours().text, QColor(0, 255, 0));
    QCOMPARE(pixel(25, 2), QColor(255, 0, 0));
    QCOMPARE(pixel(0, 0), QColor(255, 0, 0)); // no frame without the focus

    button->setDown(true);
    QCOMPARE(pixel(25, 2), QColor(0, 224, 128));
    button->setDown(false);

    button->setFocus();
    QTRY_VERIFY(button->hasFocus());
    QCOMPARE(button->currentColours().text, QColor(Qt::white));
    QCOMPARE(pixel(25, 2), QColor(255, 0, 0));
    QCOMPARE(pixel(0, 0), QColor(Qt::black));
    // With the focus, the black frame spans the whole 50 x 50 button, from 0, 0 to 49, 49.
    QCOMPARE(pixel(49, 49), QColor(Qt::black));

    button->setDown(true); // pressed wins over the focus colours
    QCOMPARE(button->currentColours().text, QColor(255, 0, 0));
    QCOMPARE(pixel(25, 2), QColor(0, 224, 128));
    QCOMPARE(pixel(0, 0), QColor(Qt::black));
    button->setDown(false);
}

void AppTest::libraryFailureEndsTheProgram()
{
    // The real program beside a library file that is no library: it says which file and which function, ends with
    // status 1, and leaves the file as it found it.
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("qinglan-sfx"));
    // QL_PROGRAM is the path of the program under test. Its copy sits in a temporary directory
    // with the broken library file beside it.
    QVERIFY(QFile::copy(QStringLiteral(QL_PROGRAM), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray garbage("this is not a shared object\n");
    QFile library(dir.filePath(QStringLiteral("bass.dll")));
    QVERIFY(library.open(QIODevice::WriteOnly));
    library.write(garbage);
    library.close();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Uses the offscreen platform with DISPLAY removed, so the copy runs without any X server.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(program, {});
    // Allows up to 20 seconds for the copy to end on its own; it must exit normally with status 1.
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    // The error text must name both the library file and the function BASS_GetDeviceInfo.
    QVERIFY2(errors.contains(library.fileName()) && errors.contains(QStringLiteral("BASS_GetDeviceInfo")),
             qPrintable(errors));
    // The file is read again and must hold the same bytes, so the failed start did not rewrite it.
    QVERIFY(library.open(QIODevice::ReadOnly));
    QCOMPARE(library.readAll(), garbage);
}

void AppTest::closingEndsTheProgram()
{
    // The program's own set-up: nothing but the close request ends the loop, and a close request always does.
    QApplication::setQuitOnLastWindowClosed(false);
    WiredWindow w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    onMainWindowReady(w.window, w.program);
    w.audio.calls.clear();
    // The close request comes 200 ms into the loop. A 10-second timer ends the loop with status 2
    // and marks it stuck, so a hang fails the test instead of blocking it. Both timers are
    // parented to the window.
    QTimer::singleShot(200, &w.window, [&] { w.window.close(); });
    bool stuck = false;
    QTimer::singleShot(10000, &w.window, [&] {
        stuck = true;
        QCoreApplication::exit(2);
    });
    // Quit on last window closed was turned off above, so closing the window does not end the loop
    // by itself. exec must still return 0 from the close request, before the fallback timer fires.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!stuck);
    QVERIFY(!w.window.isVisible());
    // Closing frees the output exactly once and shuts down the GUI-thread calls for good, which is
    // why only screenshots runs after this test.
    QCOMPARE(w.audio.count("free"), 1);
    QVERIFY(guiShuttingDown());
}

void AppTest::screenshots()
{
    // The offscreen platform has no real screen to grab the window from.
    if (offscreen())
        QSKIP("pictures come from the real X server (app_screenshots)");
    WiredWindow w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    onMainWindowReady(w.window, w.program);
    QVERIFY(QDir().mkpath(QStringLiteral(QL_TEST_OUTPUT_DIR)));
    for (int page = 0; page < 5; ++page) {
        w.window.tabControl()->setCurrentIndex(page);
        QTest::qWait(300);
        // Each page is grabbed from the screen after 300 ms, giving it time to paint, and must
        // cover the window's full 396 x 488.
        const QPixmap shot = w.window.screen()->grabWindow(w.window.winId());
        QCOMPARE(shot.size(), QSize(396, 488));
        const QString file = QStringLiteral(QL_TEST_OUTPUT_DIR "/app-page-%1.png").arg(page + 1);
        QVERIFY(shot.save(file));
        // A page with its controls drawn has far more than a handful of colours.
        const QImage image = shot.toImage();
        QSet<QRgb> colours;
        // Every third pixel of rows 30 to 234 is sampled. More than 20 distinct colours shows the
        // page's controls were drawn.
        for (int y = 30; y < 235; y += 3)
            for (int x = 0; x < 396; x += 3)
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 20, qPrintable(file));
    }
}

int main(int argc, char** argv)
{
    // When the X platform is requested but DISPLAY is empty, the tests cannot run. With
    // QL_NO_SERVICES=1 that ends with exit 77, which the message calls skipped; otherwise it is a
    // failure with status 1.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (qgetenv("QL_NO_SERVICES") == "1") {
            std::fprintf(stderr, "no X server (QL_NO_SERVICES=1): skipped\n");
            return 77;
        }
        std::fprintf(stderr, "DISPLAY is not set: these tests need the X server that ./test.sh starts\n");
        return 1;
    }
    QApplication application(argc, argv);
    AppTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "app_test.moc"
