// SPDX-License-Identifier: MIT
#include "tray_icon.h"

#include "asset_store.h"
#include "gui_thread.h"
#include "visibility.h"

#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QIcon>
#include <QImageReader>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace app {

namespace {

QIcon iconFromBlob(const assets::EmbeddedBlob* blob)
{
    // fromRawData: the embedded bytes live for the whole process and are only read here.
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(assets::blobBytes(blob)), assets::blobLength(blob));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QIcon icon;
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i))
            break;
        if (const QImage image = reader.read(); !image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// With a tray icon the window may be hidden, or quit-on-last-window-closed switched off, when the close request
// comes; the program ends on the request itself. Queued: quitting inside the close event would close it again.
class QuitOnClose final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }
};

// On X11 the docked icon is a window of its own that would carry the program's name: it gets the tooltip text, so
// the icon reads the same to assistive tools and window lists as it does under the pointer. Qt makes and shows that
// window when it finds a tray host, at start-up or whenever a tray host appears later, so each showing is watched.
class DockedIconNamer final : public QObject {
public:
    explicit DockedIconNamer(QSystemTrayIcon* tray) : QObject(tray), m_tray(tray) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("QSystemTrayIconSys")) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->toolTip() == m_tray->toolTip())
                widget->setWindowTitle(m_tray->toolTip());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QSystemTrayIcon* m_tray;
};

} // namespace

TrayIcon::TrayIcon(QWidget& window, std::vector<std::unique_ptr<TrayHostWatch>> watches, bool xembedUsable)
    : QObject(&window), m_window(window), m_rule(xembedUsable), m_watches(std::move(watches))
{
    for (auto& watch : m_watches)
        watch->start([this, host = watch->kind()] { hostFound(host); });
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setContextMenu(QMenu* menu)
{
    m_menu = menu;
    if (m_icon)
        m_icon->setContextMenu(menu);
}

void TrayIcon::hostFound(TrayHost host)
{
    if (!m_rule.hostFound(host))
        return;
    makeIcon();
    // Qt follows the host from here on; later news of hosts changes nothing. The watches go once the call that
    // brought this news has returned into the event loop.
    QTimer::singleShot(0, this, [this] { m_watches.clear(); });
}

void TrayIcon::makeIcon()
{
    QWidget& window = m_window;
    m_icon = new QSystemTrayIcon(iconFromBlob(assets::trayIconImage()), &window);
    m_icon->setToolTip(QString::fromUtf8(kTrayToolTip));
    m_icon->setContextMenu(m_menu);
    QObject::connect(m_icon, &QSystemTrayIcon::activated, &window, [&window](QSystemTrayIcon::ActivationReason reason) {
        // One toggle per primary mouse event of the icon: a release, a double click. A double click is two
        // releases and a double-click report, but Qt reports only the first release (Trigger) and folds the second
        // into DoubleClick; toggling twice there keeps the count odd, so a double click leaves the window toggled.
        // A right click (Context) opens the menu and nothing else.
        switch (reason) {
        case QSystemTrayIcon::DoubleClick:
            toggleWindowVisible(window);
            toggleWindowVisible(window);
            break;
        case QSystemTrayIcon::Trigger:
            toggleWindowVisible(window);
            break;
        case QSystemTrayIcon::Context:
        case QSystemTrayIcon::MiddleClick:
        case QSystemTrayIcon::Unknown:
            break;
        }
    });
    new DockedIconNamer(m_icon);
    m_icon->show();
}

TrayIcon& installTrayIcon(QWidget& window)
{
    window.installEventFilter(new QuitOnClose(&window));
    // Hotkey threads waiting on a toggle must not wait for a loop that has ended.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window, [] { beginGuiShutdown(); });

    // An XEmbed tray holds X11 windows only: on Wayland (also with XWayland running) only a bus host can.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    std::vector<std::unique_ptr<TrayHostWatch>> watches;
    if (auto bus = makeStatusNotifierWatch())
        watches.push_back(std::move(bus));
    if (auto xembed = x11 ? makeXEmbedTrayWatch() : nullptr)
        watches.push_back(std::move(xembed));
    return *new TrayIcon(window, std::move(watches), x11);
}

} // namespace app
