// SPDX-License-Identifier: MIT
// The peer of startup_time: a bare Qt window of the board's size that paints the text of the board's first view (the
// controls around the tab control, the tab captions, page 1's thirty buttons and the contact ticker) in the board's
// faces and sizes, taken from the same window description and font choice, and nothing else: no pictures, no styles,
// no widgets per control, no sound, no bus. What the board does beyond that is what the benchmark weighs.
#include "contact_info.h"
#include "fonts.h"
#include "window_description.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <vector>

namespace {

struct Text {
    QRect place;
    QFont font;
    QColor colour;
    int flags;
    QString text;
};

int alignmentFlags(app::Alignment a, bool wordWrap)
{
    const int horizontal = a.horizontal == app::HorizontalAlignment::Left     ? Qt::AlignLeft
                           : a.horizontal == app::HorizontalAlignment::Centre ? Qt::AlignHCenter
                                                                              : Qt::AlignRight;
    const int vertical = a.vertical == app::VerticalAlignment::Top      ? Qt::AlignTop
                         : a.vertical == app::VerticalAlignment::Centre ? Qt::AlignVCenter
                                                                        : Qt::AlignBottom;
    return horizontal | vertical | (wordWrap ? Qt::TextWordWrap : 0);
}

QString plainText(const char* utf8)
{
    return QString::fromUtf8(utf8).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

QRect toQRect(const app::Rect& r) { return QRect(r.x, r.y, r.width, r.height); }

// Where a control shows in the window: page controls are placed relative to the tab control, others to their parent,
// and the parent clips them (the ticker's second row waits below its frame).
QRect windowPlace(const app::ControlDescription& d)
{
    const app::ControlDescription* parent = *d.parent ? app::findControlDescription(d.parent) : nullptr;
    if (!parent)
        return toQRect(d.geometry);
    const QRect parentPlace = toQRect(parent->geometry);
    const QRect place = toQRect(d.geometry).translated(parentPlace.topLeft());
    return d.page > 0 ? place : place & parentPlace;
}

std::vector<Text> firstViewTexts()
{
    std::vector<Text> texts;
    const app::ControlDescription* tabs = app::findControlDescription("选择夹1");
    for (const app::ControlDescription& d : app::windowDescription()) {
        if (!d.shown || d.page > 1)
            continue;
        QString text = plainText(d.text);
        if (QLatin1String(d.name) == QLatin1String("透明标签3"))
            text = plainText(app::contactText().c_str()); // the ticker's rows, as start-up sets them
        if (text.isEmpty())
            continue;
        texts.push_back({windowPlace(d), app::layoutFont(d.font), QColor(d.textColour.value_or(app::rgb(0, 0, 0))),
                         alignmentFlags(d.alignment, d.wordWrap), text});
    }
    int left = tabs->geometry.x;
    for (const app::PageDescription& page : app::tabPages()) {
        texts.push_back({QRect(left, tabs->geometry.y, page.tabWidth, app::kTabStripHeight),
                         app::layoutFont(tabs->font), Qt::black, Qt::AlignCenter, plainText(page.caption)});
        left += page.tabWidth;
    }
    return texts;
}

class SameTextWindow : public QWidget {
public:
    SameTextWindow() : m_texts(firstViewTexts()) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (const Text& t : m_texts) {
            painter.setFont(t.font);
            painter.setPen(t.colour);
            painter.drawText(t.place, t.flags, t.text);
        }
    }

private:
    std::vector<Text> m_texts;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    SameTextWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(app::kClientSize.width, app::kClientSize.height);
    window.show();
    return application.exec();
}
