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
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    // The ink of the text, not the face's line box, is centred in each row: a row then keeps clear of the rows above
    // and below it, so a viewport one row high shows that row alone.
    QString text = this->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QRectF ink = QFontMetricsF(font()).tightBoundingRect(QString(text).remove(QLatin1Char('\n')));
    const qreal baselineOffset = (m_lineHeight - ink.height()) / 2 - ink.top();
    qreal top = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        QTextOption option(alignment());
        option.setWrapMode(wordWrap() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width());
            line.setPosition(QPointF(0, top + baselineOffset - line.ascent()));
            top += m_lineHeight;
        }
        layout.endLayout();
        layout.draw(&painter, QPointF(0, 0));
    }
}

void TransparentLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit leftPressed();
    event->accept();
}

} // namespace app
