// SPDX-License-Identifier: MIT
// The decorations on the real window: slideshow ticks, hover zoom driven by pointer moves, the bounce with real
// threads and timers, a clean exit mid-bounce, and screenshots from a real X server.
#include "decor_test_window.h"
#include "decor_window_child.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMovie>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

// Polls the condition while Qt keeps handling events and timers. It returns true as soon as the
// condition holds, or false after `ms` (5000 by default) has passed.
bool waitFor(const std::function<bool()>& condition, int ms = 5000) { return QTest::qWaitFor(condition, ms); }

QByteArray blobLayout(const assets::EmbeddedBlob* blob)
{
    // Takes kBlobHeaderSize plus blobLength(blob) bytes from the blob's own address. The tests
    // compare what a picture box holds against this whole embedded blob, header included.
    return QByteArray(reinterpret_cast<const char*>(blob), assets::kBlobHeaderSize + assets::blobLength(blob));
}

// Shows the window and waits until it is exposed. Each test below starts from a visible window,
// with 时钟1 still stopped.
struct ShownWindow : DecoratedWindow {
    ShownWindow()
    {
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QWidget* tabControl() const { return window->control(QStringLiteral("选择夹1")); }
    // Clicks the caption, as the user changes pages.
    void selectPage(int index) const
    {
        auto* bar = tabControl()->findChild<QTabBar*>();
        // Clicks the centre of the tab's own rectangle in the control's QTabBar, as a user would.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        // The short wait lets the page switch and the repaints that follow it finish before the
        // test goes on.
        QTest::qWait(20);
    }
    // The map tables below are in tab-control coordinates, but mouseMove and childAt take window
    // coordinates.
    QPoint fromTab(QPoint p) const { return tabControl()->mapTo(window.get(), p); }
    void pointAt(QPoint windowPoint) const
    {
        QTest::mouseMove(window.get(), windowPoint);
        QTest::qWait(20);
    }
    void pointAtTab(QPoint tabPoint) const { pointAt(fromTab(tabPoint)); }
    // A point of the client area that no control covers: the window's own surface.
    QPoint surfacePoint() const
    {
        // Scans from the bottom row upwards, left to right, and returns the first pixel that
        // childAt reports as uncovered. If every pixel is covered, the test fails and gets (0, 0).
        for (int y = window->height() - 1; y >= 0; --y)
            for (int x = 0; x < window->width(); ++x)
                if (!window->childAt(x, y))
                    return {x, y};
        ADD_FAILURE() << "the window has no bare surface";
        return {};
    }
    // childAt returns the deepest visible child at that point, so when pictures overlap it shows
    // which one lies on top.
    QWidget* topmostAtTab(QPoint tabPoint) const { return window->childAt(fromTab(tabPoint)); }
};

// ---------------------------------------------------------------------------------------------------------------
// Slideshow

TEST(WindowSlideshow, TicksWhileHiddenStillAdvance)
{
    ShownWindow w;
    w.window->hide();
    int ticks = 0;
    // Stops the timer inside the fourth timeout, so exactly four ticks are delivered while the
    // window is hidden.
    QObject::connect(w.clock(), &QTimer::timeout, w.window.get(), [&] {
        if (++ticks == 4)
            w.clock()->stop();
    });
    w.clock()->start(30);
    ASSERT_TRUE(waitFor([&] { return ticks == 4; }));
    w.window->show();
    // Each tick moves every box on by one picture: 1→5, 8→12 and 15→19 after four ticks.
    EXPECT_EQ(w.box("图片框4")->picture(), blobLayout(assets::slideshowPicture(5)));
    EXPECT_EQ(w.box("图片框5")->picture(), blobLayout(assets::slideshowPicture(12)));
    EXPECT_EQ(w.box("图片框6")->picture(), blobLayout(assets::slideshowPicture(19)));
}

// ---------------------------------------------------------------------------------------------------------------
// Hidden or minimised window

// Paint events of a window and everything in it.
class PaintCounter : public QObject {
public:
    // A filter on the application sees events for every object, child widgets included. The
    // destructor removes it, so paints are counted only while the counter lives.
    explicit PaintCounter(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            // The bool adds 1 for the window itself or any widget inside it, and 0 for anything
            // else.
            paints += widget == m_window || m_window->isAncestorOf(widget);
        }
        // Returning false lets every event carry on to its target, so counting changes nothing.
        return false;
    }

private:
    QWidget* m_window;
};

// `name` becomes the test's suffix. `leave` takes the window off screen and `back` brings it back.
struct OffScreenCase {
    const char* name;
    void (*leave)(QWidget&);
    void (*back)(QWidget&);
};

class WindowOffScreen : public testing::TestWithParam<OffScreenCase> {};

// Off screen the window draws and decodes nothing (the badge's animation included), yet the slideshow and the
// bounce keep to their rules, so the window is right the moment it is back.
TEST_P(WindowOffScreen, DrawsNothingAndIsRightWhenBack)
{
    ShownWindow w;
    w.selectPage(3); // the slideshow's page
    QMovie* badge = w.box("图片框8")->findChild<QMovie*>();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->state(), QMovie::Running);
    // After 50 ms the movie has had time to react, so the frame recorded here must not change
    // while the window is away.
    GetParam().leave(*w.window);
    QTest::qWait(50);
    const int frame = badge->currentFrameNumber();
    {
        PaintCounter counter(w.window.get());
        // Three ticks while off screen, then 400 ms for any bounce or repaint that they would
        // cause.
        for (int i = 0; i < 3; ++i)
            w.tick();
        QTest::qWait(400);
        EXPECT_EQ(counter.paints, 0);
    }
    EXPECT_NE(badge->state(), QMovie::Running);
    EXPECT_EQ(badge->currentFrameNumber(), frame);
    EXPECT_FALSE(w.box("图片框4")->isDecoded()) << "a picture nobody sees was decoded";

    GetParam().back(*w.window);
    // From y 1 the bounce alternates: the first tick goes to -19, the second to 1 and the third to
    // -19. It is checked at once, without waiting for a run. 图片框4 went 1→4 over the same three
    // ticks.
    EXPECT_EQ(w.label()->y(), -19) << "three slides: the label rests at the second line";
    EXPECT_EQ(w.box("图片框4")->picture(), blobLayout(assets::slideshowPicture(4)));
    EXPECT_TRUE(w.box("图片框4")->isDecoded());
    EXPECT_EQ(badge->state(), QMovie::Running);
    w.tick();
    EXPECT_TRUE(waitFor([&] { return w.label()->y() == 1; })) << "the next slide goes back down, step by step";
}

// Hidden only: the offscreen platform keeps exposing and painting a minimised window, which a real desktop does not.
INSTANTIATE_TEST_SUITE_P(
    Window, WindowOffScreen,
    testing::Values(OffScreenCase{"Hidden", [](QWidget& w) { w.hide(); }, [](QWidget& w) { w.show(); }}),
    [](const testing::TestParamInfo<OffScreenCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------------------
// Hover zoom

const std::map<QString, QRect> kLayout{{"图片框7", {2, 32, 100, 100}},
                                       {"图片框9", {2, 136, 100, 90}},
                                       {"图片框10", {106, 32, 100, 100}},
                                       {"图片框11", {210, 32, 180, 100}},
                                       {"图片框12", {106, 136, 230, 90}}};
const std::map<QString, QRect> kGrown{{"图片框7", {2, 32, 130, 170}},
                                      {"图片框9", {2, 74, 150, 150}},
                                      {"图片框10", {106, 32, 220, 140}},
                                      {"图片框11", {150, 32, 280, 120}},
                                      {"图片框12", {106, 100, 290, 130}}};
const QPoint kButton2Centre{365, 196}; // 超级按钮2, tab-control coordinates
const QPoint kBarePage{360, 150};      // on page 5 but on no picture, grown or not

struct ZoomWindow : ShownWindow {
    ZoomWindow() { selectPage(4); }
    // Points at the centre of the box's layout rectangle. For 图片框12 that is ((106+335)/2,
    // (136+225)/2) = (220, 180).
    void pointAtBox(const char* name) const { pointAtTab(kLayout.at(QString::fromUtf8(name)).center()); }
    // Every zoom box at its layout geometry except `grown`.
    void expectGeometry(std::optional<QString> grown, int line) const
    {
        for (const auto& [name, layout] : kLayout) {
            // Only the named box is expected at its kGrown geometry. Every other box must be back
            // at its kLayout geometry.
            const QRect expected = grown == name ? kGrown.at(name) : layout;
            EXPECT_EQ(app::tabRect(window->control(name)), expected) << qPrintable(name) << " (line " << line << ")";
        }
    }
};

TEST(WindowZoom, TwelveCoversTheButtonUntilThePointerReachesTheSurface)
{
    ZoomWindow w;
    auto* button = w.window->control(QStringLiteral("超级按钮2"));
    EXPECT_EQ(w.topmostAtTab(kButton2Centre), button);

    w.pointAtBox("图片框12");
    w.expectGeometry(QStringLiteral("图片框12"), __LINE__);
    // The grown 图片框12 now covers the button's centre.
    EXPECT_EQ(w.topmostAtTab(kButton2Centre), w.box("图片框12"));

    w.pointAtTab(kButton2Centre); // the button's spot is 图片框12's now
    w.expectGeometry(QStringLiteral("图片框12"), __LINE__);

    // Only the bare surface shrinks 图片框12 back, so the button is topmost again.
    w.pointAt(w.surfacePoint());
    w.expectGeometry(std::nullopt, __LINE__);
    EXPECT_EQ(w.topmostAtTab(kButton2Centre), button);
}

TEST(WindowZoom, TwelveThenElevenGrowsElevenOnTop)
{
    ZoomWindow w;
    // Pointing at a second box moves the zoom to it. The check expects 图片框12 back at its layout
    // size.
    w.pointAtBox("图片框12");
    w.pointAtBox("图片框11");
    w.expectGeometry(QStringLiteral("图片框11"), __LINE__);
    // The grown 图片框11 lies over 图片框10 and over the top edge of 图片框12.
    EXPECT_EQ(w.topmostAtTab({180, 100}), w.box("图片框11"));
    // (200, 145) is inside 图片框12's layout (y 136..225) but still within the grown 图片框11, whose
    // rows end at 151.
    EXPECT_EQ(w.topmostAtTab({200, 145}), w.box("图片框11"));
}

TEST(WindowZoom, OtherGrownBoxesSurviveBarePageAndSurface)
{
    // Each box gets a fresh window. 图片框12 is left out because the surface shrinks it, as the test
    // above shows.
    for (const char* name : {"图片框7", "图片框9", "图片框10", "图片框11"}) {
        ZoomWindow w;
        w.pointAtBox(name);
        w.expectGeometry(QString::fromUtf8(name), __LINE__);
        w.pointAtTab(kBarePage);
        w.expectGeometry(QString::fromUtf8(name), __LINE__);
        w.pointAt(w.surfacePoint());
        w.expectGeometry(QString::fromUtf8(name), __LINE__);
    }
}

TEST(WindowZoom, SwitchingPagesKeepsTheGrownBox)
{
    ZoomWindow w;
    w.pointAtBox("图片框11");
    w.selectPage(0);
    // The pointer crosses page 5's area while page 1 is shown, so nothing there may react to it.
    w.pointAt(w.fromTab({200, 120})); // over page 1's buttons: page 5's pictures take no input now
    w.selectPage(4);
    w.expectGeometry(QStringLiteral("图片框11"), __LINE__);
    // x 395 is past 图片框11's layout edge (210..389) but inside its grown width (150..429).
    EXPECT_EQ(w.topmostAtTab({400 - 5, 60}), w.box("图片框11"));
}

// ---------------------------------------------------------------------------------------------------------------
// Bouncing label

QImage grabFrame(const ShownWindow& w) { return w.frame()->grab().toImage(); }

TEST(WindowBounce, FirstTickShowsTheSecondLineAndTheSecondTickTheFirstAgain)
{
    ShownWindow w;
    ASSERT_EQ(w.label()->y(), 1);
    // The text is split on CRLF, so entry 1 is the second contact line that the bounce brings into
    // view.
    EXPECT_EQ(w.label()->text().split(QStringLiteral("\r\n")).value(1), QStringLiteral(" 青岚音频专业声卡调试"));
    const QImage firstLine = grabFrame(w);

    QElapsedTimer sinceTick;
    sinceTick.start();
    w.tick();
    QTest::qWait(20);
    const int early = w.label()->y();
    // The early position is only checked when the wait really took under 50 ms, so a slow machine
    // does not fail the test.
    if (sinceTick.elapsed() < 50) {
        EXPECT_EQ(early, 1) << "the first pixel moves 50 ms after the tick";
    }
    // One run moves the label 20 pixels, from 1 to -19.
    ASSERT_TRUE(waitFor([&] { return w.label()->y() == -19; }));
    QTest::qWait(300);
    EXPECT_EQ(w.label()->y(), -19) << "the label rests once it is there";
    const QImage secondLine = grabFrame(w);
    EXPECT_NE(secondLine, firstLine);

    w.tick();
    ASSERT_TRUE(waitFor([&] { return w.label()->y() == 1; }));
    QTest::qWait(300);
    EXPECT_EQ(w.label()->y(), 1);
    EXPECT_EQ(grabFrame(w), firstLine);
}

TEST(WindowBounce, EachStepCarriesOnFromTheCurrentTop)
{
    ShownWindow w;
    w.tick();
    ASSERT_TRUE(waitFor([&] { return w.label()->y() <= -5; }));
    // Taking one pixel per step, y -5 means 6 steps are done and 14 remain.
    const int stepsDone = 1 - w.label()->y();
    w.label()->move(w.label()->x(), 40);
    // With the label moved to 40 and 14 steps left, the run must end at 26. This shows each step
    // starts from wherever the label is now.
    const int expected = 40 - (20 - stepsDone);
    ASSERT_TRUE(waitFor([&] { return w.label()->y() == expected; })) << "at " << w.label()->y();
    QTest::qWait(200);
    EXPECT_EQ(w.label()->y(), expected);
}

// The chosen rule: a run that would start while another is sliding is skipped and does not flip the direction.
TEST(WindowBounce, TickDuringARunIsSkipped)
{
    ShownWindow w;
    w.tick();
    ASSERT_TRUE(waitFor([&] { return w.label()->y() <= -3; }));
    w.tick();
    int highest = -19;
    // Records the highest (largest) y seen and always returns false, so waitFor keeps polling
    // until its condition or its timeout.
    auto watch = [&] {
        highest = std::max(highest, w.label()->y());
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return watch() || w.label()->y() == -19; }));
    // A second run, had it started alongside or after the first, would be moving the label down by now.
    waitFor(watch, 600);
    EXPECT_EQ(w.label()->y(), -19);
    EXPECT_LE(highest, -3) << "nothing slid the label back down";
    // The slideshow still moved on at both ticks.
    EXPECT_EQ(w.box("图片框4")->picture(), blobLayout(assets::slideshowPicture(3)));

    // The skipped tick did not flip the direction, so this third tick takes the label back down to
    // 1.
    w.tick();
    EXPECT_TRUE(waitFor([&] { return w.label()->y() == 1; }));
}

TEST(WindowBounce, ClosingTheWindowDuringARunExitsCleanly)
{
    QProcess child;
    // The child's stderr goes to this test's output, while its stdout is kept for the line parsed
    // below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The same executable, started with the flag that main sends to runCloseDuringBounceChild.
    child.start(QCoreApplication::applicationFilePath(), {QString::fromUtf8(kCloseDuringBounceChild)});
    ASSERT_TRUE(child.waitForFinished(10000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const auto match = QRegularExpression(QStringLiteral("top-at-close=(-?\\d+) quit-ms=(\\d+)")).match(out);
    ASSERT_TRUE(match.hasMatch()) << qPrintable(out);
    const int top = match.captured(1).toInt();
    // The close happened mid-run, strictly between the rest positions 1 and -19.
    EXPECT_LT(top, 1) << "the run was under way";
    EXPECT_GT(top, -19) << "the run was under way";
    // The run had most of a second to go; the loop must not have waited for it.
    EXPECT_LT(match.captured(2).toInt(), 500);
}

// ---------------------------------------------------------------------------------------------------------------
// Screenshots from the real X server

QImage screenshot(const ShownWindow& w, const QString& name)
{
    // Gives the X server time to draw before grabbing.
    QTest::qWait(150);
    // grabWindow reads from the screen, so the shot shows what the server displayed, not a widget
    // render.
    const QImage shot = w.window->screen()->grabWindow(w.window->winId()).toImage();
    QDir().mkpath(QStringLiteral(QL_TEST_OUTPUT_DIR));
    // QL_TEST_OUTPUT_DIR is a string literal, joined with "/" at compile time.
    shot.save(QStringLiteral(QL_TEST_OUTPUT_DIR "/") + name);
    return shot;
}

TEST(Screenshots, PageFourAroundATickAndPageFiveGrown)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        // Skips only when told there are no services. Otherwise a missing X server is a failure.
        if (qEnvironmentVariable("QL_NO_SERVICES") == QStringLiteral("1"))
            GTEST_SKIP() << "no X server";
        FAIL() << "needs the X server of ./test.sh (DISPLAY), got platform "
               << qPrintable(QGuiApplication::platformName());
    }
    ShownWindow w;
    w.selectPage(3);
    // The slideshow's strip, 394×100 from tab point (1, 123), mapped into window coordinates to
    // crop both screenshots.
    const QRect slides(w.fromTab({1, 123}), QSize(394, 100));
    const QRect ticker = w.frame()->geometry();
    const QImage before = screenshot(w, QStringLiteral("decor-page4-before.png"));

    w.tick();
    ASSERT_TRUE(waitFor([&] { return w.label()->y() == -19; }));
    const QImage after = screenshot(w, QStringLiteral("decor-page4-after-tick.png"));
    // The tick must change both the pictures and the line shown in 外形框1.
    EXPECT_NE(before.copy(slides), after.copy(slides)) << "the pictures moved on";
    EXPECT_NE(before.copy(ticker), after.copy(ticker)) << "the other line shows";

    w.selectPage(4);
    w.pointAtTab(kLayout.at(QStringLiteral("图片框12")).center());
    const QImage grown12 = screenshot(w, QStringLiteral("decor-page5-grown12.png"));
    w.pointAtTab(kLayout.at(QStringLiteral("图片框11")).center());
    const QImage grown11 = screenshot(w, QStringLiteral("decor-page5-grown11.png"));
    // After moving from 图片框12 to 图片框11, only 图片框11 is grown.
    EXPECT_EQ(app::tabRect(w.box("图片框11")), kGrown.at(QStringLiteral("图片框11")));
    EXPECT_NE(grown12, grown11);
}

} // namespace
