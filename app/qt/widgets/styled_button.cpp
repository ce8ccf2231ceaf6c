// SPDX-License-Identifier: MIT
#include "styled_button.h"

#include <QPainter>

namespace app {

StyledButton::StyledButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Hover tracking lets the button repaint as the pointer enters and leaves.
    setAttribute(Qt::WA_Hover);
}

void StyledButton::setColours(const Colours& normal, const Colours& hot, const Colours& focused)
{
    m_normal = normal;
    m_hot = hot;
    m_focused = focused;
    update();
}

StyledButton::Colours StyledButton::currentColours() const
{
    // Pressed or hovered wins over focus: a focused button under the pointer uses the hot pair but
    // still gets the black focus frame.
    if (isDown() || m_hovered)
        return m_hot;
    if (hasFocus())
        return m_focused;
    return m_normal;
}

void StyledButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Colours colours = currentColours();
    painter.fillRect(rect(), colours.background);
    painter.setFont(font());
    painter.setPen(colours.text);
    QString caption = text();
    // drawText breaks lines at "\n", so each "\r\n" is first turned into a single "\n".
    caption.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    painter.drawText(rect(), Qt::AlignCenter, caption);
    if (hasFocus()) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void StyledButton::enterEvent(QEnterEvent* event)
{
    // The flag is set before update() so that the repaint picks the hot pair.
    m_hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void StyledButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

} // namespace app
