// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

namespace app {

// Text drawn straight onto the parent's surface, with no background of its own; reports left-button presses.
class TransparentLabel : public QLabel {
    Q_OBJECT
public:
    explicit TransparentLabel(QWidget* parent = nullptr);

    // With a height above 0 every text line gets a row of exactly that many pixels, from the top down, whatever the
    // face's own line spacing: the contact ticker needs its second row exactly one row below the first.
    void setLineHeight(int pixels);
    int lineHeight() const { return m_lineHeight; }

signals:
    void leftPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_lineHeight = 0;
};

} // namespace app
