// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFrame>

namespace app {

// A rectangle filled with one colour and outlined by a solid 1-pixel line. Its children are clipped to it, which
// makes it a viewport for the contact ticker.
class ShapeFrame : public QFrame {
    Q_OBJECT
public:
    explicit ShapeFrame(QWidget* parent = nullptr);

    void setColours(const QColor& fill, const QColor& outline);
    QColor fillColour() const { return m_fill; }
    QColor outlineColour() const { return m_outline; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill{Qt::white};
    QColor m_outline{Qt::black};
};

} // namespace app
