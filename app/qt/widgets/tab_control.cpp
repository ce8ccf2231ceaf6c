// SPDX-License-Identifier: MIT
#include "tab_control.h"

#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

namespace app {

namespace {

// Tabs of the widths the layout asks for, so the strip's divisions fall where the window expects them.
class FixedTabBar : public QTabBar {
public:
    FixedTabBar(const QList<int>& widths, int height, QWidget* parent)
        : QTabBar(parent), m_widths(widths), m_height(height)
    {
        setDrawBase(false);
        setExpanding(false);
        setUsesScrollButtons(false);
        setElideMode(Qt::ElideNone);
    }

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize hint = QTabBar::tabSizeHint(index);
        if (index >= 0 && index < m_widths.size() && m_widths[index] > 0)
            hint.setWidth(m_widths[index]);
        hint.setHeight(m_height);
        return hint;
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    // The style keeps a margin inside each tab that the narrow tabs of this layout cannot spare: the shapes come from
    // the style, the captions are centred on the whole tab.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        auto drawTab = [&](int index) {
            QStyleOptionTab option;
            initStyleOption(&option, index);
            const QString caption = option.text;
            option.text.clear();
            painter.drawControl(QStyle::CE_TabBarTabShape, option);
            painter.setPen(palette().color(QPalette::WindowText));
            const int drop = index == currentIndex() ? 0 : 1; // unselected tabs sit a little lower
            painter.drawText(option.rect.translated(0, drop), Qt::AlignCenter, caption);
        };
        for (int i = 0; i < count(); ++i)
            if (i != currentIndex())
                drawTab(i);
        if (currentIndex() >= 0)
            drawTab(currentIndex()); // last, so it overlaps its neighbours
    }

private:
    const QList<int>& m_widths;
    int m_height;
};

} // namespace

TabControl::TabControl(int pageTop, int stripHeight, QWidget* parent)
    : QWidget(parent), m_pageTop(pageTop), m_stripHeight(stripHeight),
      m_bar(new FixedTabBar(m_tabWidths, stripHeight, this)), m_pages(new QStackedWidget(this))
{
    m_bar->setFocusPolicy(Qt::TabFocus);
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        m_pages->setCurrentIndex(index);
        emit currentChanged(index);
    });
}

QWidget* TabControl::addPage(const QString& caption, int tabWidth)
{
    auto* page = new QWidget;
    m_tabWidths.append(tabWidth);
    m_pages->addWidget(page);
    m_bar->addTab(caption);
    resizeEvent(nullptr);
    return page;
}

QWidget* TabControl::page(int index) const { return m_pages->widget(index); }

int TabControl::pageCount() const { return m_pages->count(); }

int TabControl::pageOf(const QWidget* control) const
{
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        const int index = m_pages->indexOf(const_cast<QWidget*>(w));
        if (index >= 0)
            return index;
    }
    return -1;
}

int TabControl::currentIndex() const { return m_bar->currentIndex(); }

void TabControl::setCurrentIndex(int index) { m_bar->setCurrentIndex(index); }

void TabControl::resizeEvent(QResizeEvent*)
{
    m_bar->setGeometry(0, 0, width(), m_stripHeight);
    m_pages->setGeometry(0, m_pageTop, width(), height() - m_pageTop);
    // The stack sizes only the page it shows; the others are kept in step so a page's size never depends on
    // whether it has been shown yet.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setGeometry(m_pages->rect());
}

void TabControl::paintEvent(QPaintEvent*)
{
    // The page frame below the strip; the tabs draw themselves over its top edge.
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = QRect(0, m_stripHeight - 1, width(), height() - m_stripHeight + 1);
    frame.shape = QTabBar::RoundedNorth;
    frame.tabBarSize = QSize(0, 0);
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

} // namespace app
