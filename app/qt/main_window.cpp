// SPDX-License-Identifier: MIT
#include "main_window.h"

#include "asset_store.h"
#include "warm_up.h"
#include "widgets/tab_control.h"
#include "window_builder.h"
#include "window_description.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

namespace app {

QRect tabRect(const QWidget* pageControl) { return pageControl->geometry().translated(kPageOrigin); }

void setTabRect(QWidget* pageControl, const QRect& r) { pageControl->setGeometry(r.translated(-kPageOrigin)); }

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QString::fromUtf8(kWindowTitle));
    setFixedSize(kClientSize.width, kClientSize.height);
    setMouseTracking(true);

    const assets::EmbeddedBlob* icon = assets::programIcon();
    QPixmap iconPixmap;
    if (auto prefetched = PicturePrefetch::take(icon))
        iconPixmap = QPixmap::fromImage(std::move(*prefetched));
    else
        iconPixmap.loadFromData(assets::blobBytes(icon), static_cast<uint>(assets::blobLength(icon)));
    if (!iconPixmap.isNull())
        setWindowIcon(QIcon(iconPixmap));

    buildControls(*this, windowDescription());

    // The layout's own place is overridden: the window opens in the middle of the screen. The client area is placed
    // (setGeometry, not move, which would place the frame's corner before the frame is known).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect placed(0, 0, kClientSize.width, kClientSize.height);
        placed.moveCenter(screen->geometry().center());
        setGeometry(placed);
    }
}

TabControl* MainWindow::tabControl() const { return control<TabControl>(QStringLiteral("选择夹1")); }

void MainWindow::changeEvent(QEvent* event)
{
    // No maximize box, and no maximizing by other means either (a window manager's menu, a shortcut): the layout has
    // one size.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized))
        setWindowState(windowState() & ~Qt::WindowMaximized);
    QWidget::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    emit closeRequested();
    event->accept();
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    // Moves over controls that do not track the pointer bubble up to here; only the bare surface counts.
    if (!childAt(event->position().toPoint()))
        emit surfaceMouseMoved();
    QWidget::mouseMoveEvent(event);
}

} // namespace app
