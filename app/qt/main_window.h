// SPDX-License-Identifier: MIT
#pragma once

#include "window_description.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

namespace app {

class TabControl;

// Where the pages of 选择夹1 begin inside it (the description's kPageTopLeft).
inline constexpr QPoint kPageOrigin{kPageTopLeft.x, kPageTopLeft.y};

// A page control's place in tab-control coordinates, and back.
QRect tabRect(const QWidget* pageControl);
void setTabRect(QWidget* pageControl, const QRect& r);

// The program's one window, built from the window description. It holds no behaviour: start-up wires the controls'
// events to their handlers.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // A control by its name in the window description ("按钮1", "图片框12", "时钟1", ...).
    template <class T = QWidget> T* control(const QString& name) const { return findChild<T*>(name); }
    TabControl* tabControl() const;

signals:
    // The pointer moved over a point of the window's own surface, one that no control covers.
    void surfaceMouseMoved();
    // The user asked to close the window; the request is never refused.
    void closeRequested();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace app
