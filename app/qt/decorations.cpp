// SPDX-License-Identifier: MIT
#include "decorations.h"

#include "asset_store.h"
#include "bounce.h"
#include "gui_thread.h"
#include "main_window.h"
#include "slideshow.h"
#include "widgets/picture_box.h"
#include "zoom.h"

#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>
#include <system_error>
#include <thread>

namespace app {

namespace {

class SlideshowPictureBox : public decor::SlideshowBox {
public:
    explicit SlideshowPictureBox(PictureBox* box) : m_box(box) {}
    std::vector<unsigned char> picture() const override
    {
        const QByteArray bytes = m_box->picture();
        return {bytes.cbegin(), bytes.cend()};
    }
    void setPicture(const assets::EmbeddedBlob* blob) override { m_box->setPicture(blob); }

private:
    PictureBox* m_box;
};

// The zoom boxes in tab-control coordinates, the ones the zoom geometry is given in.
class TabZoomBoxes : public decor::ZoomBoxes {
public:
    explicit TabZoomBoxes(const std::array<PictureBox*, decor::kZoomBoxCount>& boxes) : m_boxes(boxes) {}
    void setLeft(decor::ZoomBox box, int left) override
    {
        edit(box, [left](QRect& r) { r.moveLeft(left); });
    }
    void setTop(decor::ZoomBox box, int top) override
    {
        edit(box, [top](QRect& r) { r.moveTop(top); });
    }
    void setWidth(decor::ZoomBox box, int width) override
    {
        edit(box, [width](QRect& r) { r.setWidth(width); });
    }
    void setHeight(decor::ZoomBox box, int height) override
    {
        edit(box, [height](QRect& r) { r.setHeight(height); });
    }
    // raise() only reorders the siblings: no move, resize, activation or focus.
    void bringToTop(decor::ZoomBox box) override { widget(box)->raise(); }

private:
    QWidget* widget(decor::ZoomBox box) const { return m_boxes[std::size_t(box)]; }
    template <class Edit> void edit(decor::ZoomBox box, Edit change)
    {
        QRect r = tabRect(widget(box));
        change(r);
        setTabRect(widget(box), r);
    }

    std::array<PictureBox*, decor::kZoomBoxCount> m_boxes;
};

// The contact label's top as seen from a bounce thread: every access is carried out on the GUI thread while the
// thread waits. Refused once the program is closing or the label is gone, which ends the run.
class ContactLabelTop : public decor::LabelTop {
public:
    explicit ContactLabelTop(QPointer<QWidget> label) : m_label(std::move(label)) {}
    bool readTop(int& top) override
    {
        bool read = false;
        const bool served = runOnGuiThread([&] {
            if (m_label) {
                top = m_label->y();
                read = true;
            }
        });
        return served && read;
    }
    bool writeTop(int top) override
    {
        bool written = false;
        const bool served = runOnGuiThread([&] {
            if (m_label) {
                m_label->move(m_label->x(), top);
                written = true;
            }
        });
        return served && written;
    }

private:
    // Only dereferenced inside the GUI-thread calls above, where the widget cannot be deleted under us.
    QPointer<QWidget> m_label;
};

void startBounce(const std::shared_ptr<decor::BounceState>& state, QWidget* label)
{
    try {
        // Detached: nobody waits for a run. It owns a share of the state and reaches the label only through the
        // GUI thread, so a run still going at exit neither touches a dead widget nor holds the exit up.
        std::thread([state, label = QPointer<QWidget>(label)] {
            ContactLabelTop top(label);
            decor::runBounce(*state, top, [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); });
        }).detach();
    } catch (const std::system_error&) {
        // No thread: the label stays where it is for this tick, and the slideshow still advances.
    }
}

// The label's top on the GUI thread itself, for a run made at once.
class DirectLabelTop : public decor::LabelTop {
public:
    explicit DirectLabelTop(QWidget* label) : m_label(label) {}
    bool readTop(int& top) override
    {
        top = m_label->y();
        return true;
    }
    bool writeTop(int top) override
    {
        m_label->move(m_label->x(), top);
        return true;
    }

private:
    QWidget* m_label;
};

// Hidden or minimised, nobody sees the slide: the run is made at once, without a thread or a step timer, so the label
// rests where the slide would have left it and the next run starts from there.
void settleBounce(decor::BounceState& state, QWidget* label)
{
    DirectLabelTop top(label);
    decor::runBounce(state, top, [](std::chrono::milliseconds) {});
}

} // namespace

void wireDecorations(MainWindow& window)
{
    auto* clock = window.control<QTimer>(QStringLiteral("时钟1"));
    auto* contactLabel = window.control(QStringLiteral("透明标签3"));
    auto slide = [&window](const char* name) {
        return SlideshowPictureBox(window.control<PictureBox>(QString::fromUtf8(name)));
    };
    auto slideshow = std::make_shared<std::array<SlideshowPictureBox, 3>>(
        std::array{slide("图片框4"), slide("图片框5"), slide("图片框6")});
    auto bounce = std::make_shared<decor::BounceState>();

    QObject::connect(clock, &QTimer::timeout, &window, [&window, slideshow, bounce, contactLabel] {
        if (window.isVisible() && !window.isMinimized())
            startBounce(bounce, contactLabel);
        else
            settleBounce(*bounce, contactLabel);
        auto& boxes = *slideshow;
        decor::advanceSlideshow({&boxes[0], &boxes[1], &boxes[2]}, assets::slideshowPicture);
    });

    std::array<PictureBox*, decor::kZoomBoxCount> zoomBoxes{};
    for (std::size_t i = 0; i < zoomBoxes.size(); ++i)
        zoomBoxes[i] = window.control<PictureBox>(QString::fromUtf8(decor::kZoomBoxNames[i]));
    auto zoom = std::make_shared<TabZoomBoxes>(zoomBoxes);
    for (std::size_t i = 0; i < zoomBoxes.size(); ++i) {
        const decor::ZoomBox box = decor::kZoomBoxes[i];
        QObject::connect(zoomBoxes[i], &PictureBox::mouseMoved, &window,
                         [zoom, box] { decor::zoomPicture(*zoom, box); });
    }
    QObject::connect(&window, &MainWindow::surfaceMouseMoved, &window, [zoom] { decor::resetZoom12(*zoom); });
}

} // namespace app
