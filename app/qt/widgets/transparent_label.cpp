// SPDX-License-Identifier: MIT
#include "transparent_label.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace app {

TransparentLabel::TransparentLabel(QWidget* parent) : QLabel(parent)
{
    // No background at all, and not marked opaque either: a move (the ticker slides) must repaint what lies beneath
    // rather than shift the old pixels.
    setAutoFillBackground(false);
    setTextFormat(Qt::PlainText);
}

void TransparentLabel::setLineHeight(int pixels)
{
    m_lineHeight = pixels;
    update();
}

void TransparentLabel::paintEvent(QPaintEvent* event)
{
    if (m_lineHeight <= 0) {
        QLabel::paintEvent(event);
        return;
    }
    if (!rowsAreCurrent())
        layOutRows();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    for (const std::unique_ptr<QTextLayout>& layout : m_rows.layouts)
        layout->draw(&painter, QPointF(0, 0));
}

bool TransparentLabel::rowsAreCurrent() const
{
    return m_rows.width == width() && m_rows.lineHeight == m_lineHeight && m_rows.wordWrap == wordWrap() &&
           m_rows.alignment == alignment() && m_rows.font == font() && m_rows.text == text();
}

void TransparentLabel::layOutRows()
{
    m_rows = Rows{text(), font(), width(), alignment(), wordWrap(), m_lineHeight, {}};
    // The ink of the text, not the face's line box, is centred in each row: a row then keeps clear of the rows above
    // and below it, so a viewport one row high shows that row alone.
    QString text = m_rows.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QRectF ink = QFontMetricsF(m_rows.font).tightBoundingRect(QString(text).remove(QLatin1Char('\n')));
    const qreal baselineOffset = (m_lineHeight - ink.height()) / 2 - ink.top();
    qreal top = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        auto layout = std::make_unique<QTextLayout>(paragraph, m_rows.font);
        QTextOption option(m_rows.alignment);
        option.setWrapMode(m_rows.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout->setTextOption(option);
        layout->setCacheEnabled(true); // the shaped glyphs too, or each draw shapes the rows anew
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(m_rows.width);
            line.setPosition(QPointF(0, top + baselineOffset - line.ascent()));
            top += m_lineHeight;
        }
        layout->endLayout();
        m_rows.layouts.push_back(std::move(layout));
    }
}

void TransparentLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit leftPressed();
    event->accept();
}

} // namespace app
