// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QTextLayout>

#include <memory>
#include <vector>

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
    // The rows as laid out for the text, font, width and options they were made with. The contact ticker repaints at
    // every pixel of its slide, and shaping its rows at each paint was a tenth of the shown window's idle CPU.
    struct Rows {
        QString text;
        QFont font;
        int width = -1;
        Qt::Alignment alignment;
        bool wordWrap = false;
        int lineHeight = 0;
        std::vector<std::unique_ptr<QTextLayout>> layouts;
    };
    bool rowsAreCurrent() const;
    void layOutRows();

    int m_lineHeight = 0;
    Rows m_rows;
};

} // namespace app
