// SPDX-License-Identifier: MIT
#include "shape_frame.h"

#include <QPainter>

namespace app {

// NoFrame keeps QFrame's frame width at 0, so the contents rectangle is the whole widget.
ShapeFrame::ShapeFrame(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

void ShapeFrame::setColours(const QColor& fill, const QColor& outline)
{
    m_fill = fill;
    m_outline = outline;
    update();
}

void ShapeFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The fill goes down first so that the outline drawn after it stays on top.
    painter.fillRect(rect(), m_fill);
    painter.setPen(QPen(m_outline, 1));
    painter.setBrush(Qt::NoBrush);
    // A 1-pixel pen drawn on the full rectangle would lose its right and bottom edges; on a 100×50
    // frame this draws from (0,0) to (99,49).
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace app
