// SPDX-License-Identifier: MIT
#include "decorations.h"

#include "asset_store.h"
#include "bounce.h"
#include "clock_tick.h"
#include "gui_thread.h"
#include "main_window.h"
#include "slideshow.h"
#include "widgets/picture_box.h"
#include "zoom.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <array>
#include <atomic>
#include <memory>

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

// The contact label's top as the GUI thread last left it, for the bounce threads to read without waking it: updated
// at every move of the label while it is shown (moves of a hidden label are reported only once it is shown again), by
// the bounce's own moves, and before each run.
class LabelTopMirror final : public QObject {
public:
    explicit LabelTopMirror(QWidget* label) : QObject(label), m_top(std::make_shared<std::atomic<int>>(label->y()))
    {
        label->installEventFilter(this);
    }
    const std::shared_ptr<std::atomic<int>>& top() const { return m_top; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Move)
            *m_top = static_cast<QWidget*>(watched)->y();
        return false;
    }

private:
    std::shared_ptr<std::atomic<int>> m_top;
};

// The contact label's top as seen from a bounce thread: read from the mirror, moved on the GUI thread while the thread
// waits, so a step wakes the GUI thread once. A move is refused once the program is closing or the label is gone,
// which ends the run.
class ContactLabelTop : public decor::LabelTop {
public:
    ContactLabelTop(QPointer<QWidget> label, std::shared_ptr<std::atomic<int>> mirror)
        : m_label(std::move(label)), m_mirror(std::move(mirror))
    {
    }
    bool readTop(int& top) override
    {
        top = *m_mirror;
        return true;
    }
    bool writeTop(int top) override
    {
        bool written = false;
        const bool served = runOnGuiThread([&] {
            if (m_label) {
                m_label->move(m_label->x(), top);
                *m_mirror = top;
                written = true;
            }
        });
        return served && written;
    }

private:
    // Only dereferenced inside the GUI-thread call above, where the widget cannot be deleted under us.
    QPointer<QWidget> m_label;
    std::shared_ptr<std::atomic<int>> m_mirror;
};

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
    const auto mirror = (new LabelTopMirror(contactLabel))->top();

    auto labelHere = std::make_shared<DirectLabelTop>(contactLabel);
    const decor::TickLabel label{[guarded = QPointer<QWidget>(contactLabel), mirror] {
                                     return std::unique_ptr<decor::LabelTop>(new ContactLabelTop(guarded, mirror));
                                 },
                                 labelHere.get()};
    QObject::connect(
        clock, &QTimer::timeout, &window, [&window, slideshow, bounce, label, labelHere, contactLabel, mirror] {
            const bool seen = window.isVisible() && !window.isMinimized();
            if (seen)
                *mirror = contactLabel->y(); // whatever moved it while hidden
            auto& boxes = *slideshow;
            decor::clockTick(bounce, seen, label, {&boxes[0], &boxes[1], &boxes[2]}, assets::slideshowPicture);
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
