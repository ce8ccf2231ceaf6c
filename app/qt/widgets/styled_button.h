// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QPushButton>

namespace app {

// A button that draws itself: its own font and three pairs of text and background colours, one for the normal
// state, one while the pointer is over it or it is pressed, one while it has the focus; a 1-pixel black frame
// marks the focus. Text lines may be separated by "\r\n".
class StyledButton : public QPushButton {
    Q_OBJECT
public:
    struct Colours {
        QColor text;
        QColor background;
    };

    explicit StyledButton(QWidget* parent = nullptr);

    void setColours(const Colours& normal, const Colours& hot, const Colours& focused);
    // The pair the button is drawn with right now.
    Colours currentColours() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Colours m_normal{Qt::black, Qt::lightGray};
    Colours m_hot{Qt::black, Qt::lightGray};
    Colours m_focused{Qt::black, Qt::lightGray};
    bool m_hovered = false;
};

} // namespace app
